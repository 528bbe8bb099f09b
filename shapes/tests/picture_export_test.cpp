// The picture export: file names, the pictures folder, reuse of existing images, the clipboard
// formats, chart bitmaps and metafiles, and names that must not leave the pictures folder.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "options/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/clipboard.h"
#include "platform/win/gdi.h"
#include "platform/win/output_file.h"
#include "base/utf.h"
#include "shapes/picture_export.h"
#include "shapes/tests/shape_test_support.h"

namespace shape_test {
namespace {

using PictureExportTest = ShapeReaderTest;

// Reads in binary so that picture bytes compare exactly. A file that cannot be opened gives an
// empty string, which then fails against any expected content that is not empty.
std::string ReadFile(const std::u16string& path) {
  std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string Base(const CString& name, const CString& path, const CString& book, LONG type, int l = 12, int t = 3,
                    int w = 100, int h = 50) {
  CString base;
  MakePictureFileName(name, path, book, base, type, l, t, w, h);
  return base.str();
}

bool IsTimeStamp(std::u16string_view s) {
  if (s.size() < 12) return false;
  for (std::size_t i = 0; i < 12; ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  // Within a minute of now (the clock may tick between the two readings).
  const std::u16string before = PictureTimeStamp().str();
  // Twelve digits sort as text just as they do as numbers, so the first half says that the stamp
  // was not made after the one just taken. The second half asks for the same first four digits.
  return s.substr(0, 12) <= before && s.substr(0, 4) == before.substr(0, 4);
}

TEST_F(PictureExportTest, DefaultPictureNamesIgnoreCaseButNotLeadingZeros) {
  const CString saved = u"/work/books", book = u"Report.xlsx";
  // Only the exact form "Picture n" gets a made-up name: the workbook's title without its
  // extension, "pic3", then left, top, width and height. "Picture 03" gives n as 3, and "Picture
  // 3" differs from it, so that name is kept.
  EXPECT_EQ(Base(u"Picture 3", saved, book, 13), u"Report_pic3_12_3_100_50");
  EXPECT_EQ(Base(u"picture 3", saved, book, 13), u"Report_pic3_12_3_100_50");
  EXPECT_EQ(Base(u"Picture 03", saved, book, 13), u"Picture 03");
  EXPECT_EQ(Base(u"Picture", saved, book, 13), u"Picture");
  EXPECT_EQ(Base(u"Picture x", saved, book, 13), u"Picture x");  // n is 0, "Picture 0" differs
  EXPECT_EQ(Base(u"Logo", saved, book, 13), u"Logo");
  EXPECT_EQ(Base(u"A:B", saved, book, 13), u"A_B");
  // Types 3 and 6 get the workbook's title in front and their extension at once. A picture of type
  // 13 has none yet, because it depends on the format the clipboard turns out to hold.
  EXPECT_EQ(Base(u"Chart 1", saved, book, 3), u"Report_Chart 1.bmp");
  EXPECT_EQ(Base(u"Group 5", saved, book, 6), u"Report_Group 5.wmf");
  CString base = u"untouched";
  // An empty shape name gives an empty path and leaves the out parameter as it was, so a caller
  // has to test the returned path and not the base.
  EXPECT_TRUE(MakePictureFileName(u"", saved, book, base, 13, 0, 0, 0, 0).IsEmpty());
  EXPECT_EQ(base, u"untouched");
}

TEST_F(PictureExportTest, UnsavedWorkbooksUseTheTimeStamp) {
  const std::u16string pic = Base(u"Picture 3", u"", u"Book1", 13);
  EXPECT_TRUE(IsTimeStamp(pic)) << Utf16ToUtf8(pic);
  // The stamp takes the place of the title and its underscore, so the rest of the name starts at
  // index 12. The title "Book1" does not appear at all.
  EXPECT_EQ(pic.substr(12), u"pic3_12_3_100_50");
  const std::u16string chart = Base(u"Chart 1", u"", u"Book1", 3);
  EXPECT_TRUE(IsTimeStamp(chart));
  EXPECT_EQ(chart.substr(12), u"Chart 1.bmp");
}

TEST_F(PictureExportTest, FullPathIsThePicturesFolderAndTheBase) {
  CString base;
  const CString path = MakePictureFileName(u"Chart 1", u"/b", u"Report.xlsx", base, 3, 0, 0, 1, 1);
  EXPECT_EQ(path.str(), PicturesFolder() + u"Report_Chart 1.bmp");
}

TEST_F(PictureExportTest, NamesNeverLeaveThePicturesFolder) {
  struct Case {
    const char16_t* name;
    const char16_t* base;
  };
  // Separators, wildcards and the tab each become one underscore, and so do dots at the start. In
  // the first case ".." gives two and "/" a third, while the second ".." stays, since without a
  // separator it no longer names a parent folder.
  for (const Case& c : {Case{u"../../etc/passwd", u"___.._etc_passwd"}, Case{u"..", u"__"}, Case{u".", u"_"},
                        Case{u"a/b\\c", u"a_b_c"}, Case{u"x*y?z\"<>|", u"x_y_z____"},
                        Case{u"..hidden", u"__hidden"}, Case{u"tab\there", u"tab_here"}}) {
    EXPECT_EQ(Base(c.name, u"/b", u"R.xlsx", 13).substr(0), std::u16string(c.base)) << Utf16ToUtf8(c.name);
    CString base;
    const CString path = MakePictureFileName(c.name, u"/b", u"R.xlsx", base, 6, 0, 0, 1, 1);
    EXPECT_EQ(path.Left(static_cast<int>(PicturesFolder().size())).str(), PicturesFolder());
    // Starting with the folder's path is not enough, as "folder/../x" does so too. No further
    // slash after it means that the file lies directly in the folder.
    EXPECT_EQ(path.Mid(static_cast<int>(PicturesFolder().size())).Find(u'/'), -1) << Utf16ToUtf8(path.view());
  }
  // A workbook title cannot lead outside either.
  EXPECT_EQ(Base(u"Chart 1", u"/b", u"..\\x.xlsx", 3), u"___x_Chart 1.bmp");
}

TEST_F(PictureExportTest, NegativeGeometryCountsByItsSize) {
  m_workbookPath = u"/b";
  m_workbookName = u"Report.xlsx";
  // Left is 6.3 - 10 = -3.7 from the range's origin and appears as 3, and the height of 50.9
  // appears as 50: the fraction is cut off, not rounded, and the sign is dropped.
  m_shapes = {Picture(u"Picture 2", 6.3, 10, 100.4, 50.9)};
  ASSERT_EQ(Read(0x17F, FALSE, 10, 0), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), PicturesFolder() + u"Report_pic2_3_10_100_50.png");
}

// Puts registered formats with their bytes on the clipboard, in order, as a copy in Excel does.
void OfferOnClipboard(const std::vector<std::pair<std::u16string, std::string>>& data) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, GlobalAlloc(GMEM_MOVEABLE, 2));
  for (const auto& [format, bytes] : data) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    // From here on the clipboard owns the memory, so it must not be freed here. Registering a name
    // again gives the same number whatever its case, which is how "jfif" below is found as JFIF.
    SetClipboardData(RegisterClipboardFormatW(format.c_str()), h);
  }
  CloseClipboard();
}

TEST_F(PictureExportTest, ClipboardFormatsInOrderJpegPngGif) {
  struct Case {
    std::vector<std::pair<std::u16string, std::string>> data;
    const char16_t* extension;  // null: nothing written
    const char* bytes;
  };
  // JPEG wins over PNG and PNG over GIF, whatever order they were offered in: the first case puts
  // PNG on the clipboard first and still gives ".jpg". The bitmap format counts as no picture
  // here.
  const std::vector<Case> cases = {
      {{{u"PNG", "png"}, {u"JFIF", "jpeg"}}, u".jpg", "jpeg"},
      {{{u"GIF", "gif"}, {u"PNG", "png"}}, u".png", "png"},
      {{{u"GIF", "gif"}}, u".gif", "gif"},
      {{{u"jfif", "jpeg"}}, u".jpg", "jpeg"},
      {{{u"Bitmap", "bmp"}}, nullptr, nullptr},
      {{}, nullptr, nullptr},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case has its own name, photoa, photob and so on, so that a file from an earlier case
    // cannot pass for the result of a later one. The extension is left for SaveClipboardPicture to
    // add.
    const std::u16string path = PicturesFolder() + u"photo" + std::u16string(1, u'a' + static_cast<char16_t>(i));
    OfferOnClipboard(cases[i].data);
    ::testing::internal::CaptureStdout();
    const CString written = SaveClipboardPicture(path.c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (!cases[i].extension) {
      EXPECT_TRUE(written.IsEmpty()) << i;
      EXPECT_NE(out.find("Picture Format: 0, "), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(written.str(), path + cases[i].extension) << i;
    EXPECT_EQ(ReadFile(written.str()), cases[i].bytes) << i;
    const UINT id = RegisterClipboardFormatW(cases[i].extension == std::u16string(u".jpg")   ? u"JFIF"
                                             : cases[i].extension == std::u16string(u".png") ? u"PNG"
                                                                                              : u"GIF");
    EXPECT_NE(out.find("Picture Format: " + std::to_string(id) + ", "), std::string::npos) << out;
  }
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

TEST_F(PictureExportTest, PicturesGoOutInTheFormatTheyHave) {
  m_shapes = {Picture(u"Photo", 0, 0, 30, 30, -2, "jpeg", "jpeg bytes"), Picture(u"Anim", 50, 0, 30, 30, -2, "gif", "gif"),
              Picture(u"Scan", 100, 0, 30, 30, -2, "tiff", "tiff")};
  // The TIFF's data cannot be read: Copy offers its frame only, so it is left out without a
  // message box (the host notes it for the conversion's warning).
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(Read(), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
  EXPECT_NE(out.find("Export the pricture Photo.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Prepare to save the pricture " + Utf16ToUtf8(PicturesFolder()) + "Photo.\n"), std::string::npos);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), PicturesFolder() + u"Photo.jpg");
  EXPECT_EQ(ReadFile(Text(Received()[0].szPicturePath)), "jpeg bytes");
  EXPECT_EQ(Text(Received()[1].szPicturePath), PicturesFolder() + u"Anim.gif");
}

TEST_F(PictureExportTest, UserNamedPictureReusesItsImageJpegFirst) {
  const std::u16string folder = PicturesFolder();
  // The file on disk and the shape hold different bytes, so finding "old png" afterwards shows
  // that nothing was written over it, and the count of Shape.Copy shows that the shape was not
  // even copied.
  std::ofstream(Utf16ToUtf8(folder + u"Logo.png")) << "old png";
  m_shapes = {Picture(u"Logo", 0, 0, 30, 30, -2, "png", "new png")};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), folder + u"Logo.png");
  EXPECT_EQ(ReadFile(folder + u"Logo.png"), "old png");
  EXPECT_EQ(m_excel->CallCount(u"Shape.Copy"), 0u);

  std::ofstream(Utf16ToUtf8(folder + u"Logo.jpg")) << "old jpg";
  Received().clear();
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), folder + u"Logo.jpg");
}

TEST_F(PictureExportTest, NameWithColonIsExportedNotReused) {
  const std::u16string folder = PicturesFolder();
  std::ofstream(Utf16ToUtf8(folder + u"A_B.png")) << "old";
  // "A:B" becomes "A_B" as a file name. Because the two differ, the A_B.png already there is not
  // taken for this shape's image but overwritten.
  m_shapes = {Picture(u"A:B", 0, 0, 30, 30, -2, "png", "fresh")};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Text(Received()[0].szPicturePath), folder + u"A_B.png");
  EXPECT_EQ(ReadFile(folder + u"A_B.png"), "fresh");
}

TEST_F(PictureExportTest, ChartBecomesA32BitBitmapAt96Dpi) {
  m_workbookPath = u"/b";
  m_workbookName = u"Report.xlsx";
  // 300 x 150 points at 96 pixels and 72 points to the inch make 400 x 200 pixels. At four bytes
  // each that is 320000 bytes, and 54 bytes of headers bring the file to 320054.
  m_shapes = {Chart(u"Chart 1", 0, 0, 300, 150)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  const std::u16string path = Text(Received()[0].szPicturePath);
  EXPECT_EQ(path, PicturesFolder() + u"Report_Chart 1.bmp");
  const std::string bmp = ReadFile(path);
  ASSERT_EQ(bmp.size(), 320054u);
  auto u32 = [&](std::size_t i) {
    uint32_t v;
    std::memcpy(&v, bmp.data() + i, 4);
    return v;
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 320054u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(18), 400u);
  EXPECT_EQ(u32(22), 200u);
  // The bit count has only 16 bits, so the upper half, which belongs to the next field, is masked
  // off.
  EXPECT_EQ(u32(28) & 0xFFFF, 32u);
  // Bars of the first series colour are there, and white is the background.
  int white = 0, bars = 0;
  for (std::size_t i = 54; i + 4 <= bmp.size(); i += 4) {
    const auto b = static_cast<uint8_t>(bmp[i]), g = static_cast<uint8_t>(bmp[i + 1]),
               r = static_cast<uint8_t>(bmp[i + 2]);
    white += r == 255 && g == 255 && b == 255;
    bars += r == 0x44 && g == 0x72 && b == 0xC4;
  }
  // Of 80000 pixels more than 40000 must be white and over 1000 in the bar colour. Bounds this
  // loose leave room for changes in how the rest of the chart is drawn.
  EXPECT_GT(white, 400 * 200 / 2);
  EXPECT_GT(bars, 1000);
}

TEST_F(PictureExportTest, RenderMetafileToBitmapFillsWhiteWhereNothingIsDrawn) {
  // A metafile that draws one red square in the middle of a 100 x 100 window.
  const std::vector<BYTE> wmf = {
      1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0,  // header (size patched below)
      5, 0, 0, 0, 0x0B, 0x02, 0, 0, 0, 0,                    // SetWindowOrg 0, 0
      5, 0, 0, 0, 0x0C, 0x02, 100, 0, 100, 0,                // SetWindowExt 100, 100
      7, 0, 0, 0, 0xFC, 0x02, 0, 0, 0xFF, 0, 0, 0, 0, 0,     // CreateBrushIndirect red
      4, 0, 0, 0, 0x2D, 0x01, 0, 0,                          // SelectObject 0
      4, 0, 0, 0, 0x02, 0x01, 5, 0,                          // SetPolyFillMode (ignored value)
      7, 0, 0, 0, 0x1B, 0x04, 60, 0, 60, 0, 40, 0, 40, 0,    // Rectangle 40, 40, 60, 60
      3, 0, 0, 0, 0, 0};
  METAFILEPICT mfp{MM_ANISOTROPIC, 2540, 2540, SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data())};
  ASSERT_NE(mfp.hMF, nullptr);
  const std::u16string path = PicturesFolder() + u"square.bmp";
  // The handle stays with the caller, which is why it is deleted only after this call. The
  // bitmap's size of 50 x 40 comes from the arguments and not from the extents in mfp.
  ASSERT_TRUE(RenderMetafileToBitmap(path.c_str(), mfp, 50, 40));
  DeleteMetaFile(mfp.hMF);
  const std::string bmp = ReadFile(path);
  ASSERT_EQ(bmp.size(), 54u + 4 * 50 * 40);
  auto pixel = [&](int x, int y) {  // y from the top; rows are stored bottom-up
    const std::size_t i = 54 + (static_cast<std::size_t>(39 - y) * 50 + x) * 4;
    return RGB(static_cast<BYTE>(bmp[i + 2]), static_cast<BYTE>(bmp[i + 1]), static_cast<BYTE>(bmp[i]));
  };
  EXPECT_EQ(pixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(pixel(49, 39), RGB(255, 255, 255));
  // The window of 100 x 100 is fitted to 50 x 40, so the square from 40 to 60 covers x 20 to 30
  // and y 16 to 24. Drawn unscaled it would start at 40, 40 and leave this pixel white.
  EXPECT_EQ(pixel(25, 20), RGB(255, 0, 0));
  EXPECT_EQ(pixel(25, 5), RGB(255, 255, 255));  // above the square: it was stretched, not cut
}

TEST_F(PictureExportTest, WithoutMetafileOnTheClipboardNothingIsWritten) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  const std::u16string path = PicturesFolder() + u"none.bmp";
  EXPECT_FALSE(SaveChartBitmap(path.c_str(), 10, 10));
  EXPECT_FALSE(SaveChartBitmap(u"", 10, 10));
  EXPECT_FALSE(SaveClipboardMetafile(path.c_str()));
  EXPECT_FALSE(fs::exists(Utf16ToUtf8(path)));
  EXPECT_TRUE(m_ui.MessageBoxes().empty());
}

TEST_F(PictureExportTest, UnwritableFileGivesOneMessageAndTheNextShapeIsRead) {
  // A folder in the way of the image file: it cannot be created, whoever runs the test. (The
  // name holds a ":", so no existing file of its name is reused.)
  const std::u16string blocked = PicturesFolder() + u"Ph_oto.png";
  // The folder inside keeps the blocking one from being empty, so a plain remove cannot take it
  // out of the way either.
  fs::create_directories(Utf16ToUtf8(blocked + u"/inside"));
  m_shapes = {Picture(u"Ph:oto", 0, 0, 30, 30), Rect(u"R", 50, 0, 10, 10)};
  m_ui.Answer(IDOK);
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  const CString expected = CString(u"Failed to save the picture file: ") + blocked.c_str() + u". Error Code: ";
  EXPECT_EQ(m_ui.MessageBoxes()[0].text.Find(expected), 0) << Utf16ToUtf8(m_ui.MessageBoxes()[0].text.view());
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].nAutoShapeType, 1);
  EXPECT_TRUE(fs::is_directory(Utf16ToUtf8(blocked)));
}

TEST_F(PictureExportTest, MissingParentMakesTheWriteFailWithTheMessage) {
  const fs::path folder = m_dir / "no" / "such";
  // Two levels of this folder are missing, and saving must not create them: the write fails with
  // code 3, a missing path, and the picture gives no record.
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", Utf8ToUtf16(folder.string() + "/").c_str());
  m_shapes = {Picture(u"Photo", 0, 0, 30, 30)};
  m_ui.Answer(IDOK);
  ASSERT_EQ(Read(), 0);
  EXPECT_TRUE(Received().empty());
  ASSERT_EQ(m_ui.MessageBoxes().size(), 1u);
  EXPECT_GE(m_ui.MessageBoxes()[0].text.Find(u"Error Code: 3."), 0) << Utf16ToUtf8(m_ui.MessageBoxes()[0].text.view());
  EXPECT_FALSE(fs::exists(folder));
}

// Links planted in the pictures folder never lead a picture elsewhere: a link at the picture's
// own name is replaced by the picture, links at the names of its temporary are passed over, and
// when every name is taken the save fails with its message. The linked file is never touched.
TEST_F(PictureExportTest, PicturesAreNeverWrittenThroughPlantedLinks) {
  const fs::path folder = Utf16ToUtf8(PicturesFolder()), precious = m_dir / "precious";
  std::ofstream(precious) << "precious";
  const std::vector<std::string> planted{"A_B.png.part-1", "A_B.png.part-2"};
  for (const std::string& n : planted) fs::create_symlink(precious, folder / n);
  std::size_t next = 0;
  bool freeName = true;
  // Hands out the two names already taken by links, then a free one on the third call. Without a
  // free name it goes round the two for ever, so the save has to give up by itself after some
  // number of tries.
  qg_win::SetTemporaryNameSource([&](const std::string&) {
    return next < planted.size() || !freeName ? planted[next++ % planted.size()] : "A_B.png.part-free";
  });
  const struct {
    const char* name;
    bool linkAtTheName;
    bool freeName;
    bool saved;
  } cases[] = {
      {"a link at the picture's name", true, true, true},
      {"links at the temporary's names", false, true, true},
      {"every name taken", false, false, false},
  };
  for (const auto& c : cases) {
    const fs::path file = folder / "A_B.png";
    // Removes a link itself and not the file it points to, so "precious" survives this step
    // between the cases.
    fs::remove(file);
    if (c.linkAtTheName) fs::create_symlink(precious, file);
    next = 0;
    freeName = c.freeName;
    const std::size_t boxes = m_ui.MessageBoxes().size();
    if (!c.saved) m_ui.Answer(IDOK);
    Received().clear();
    m_shapes = {Picture(u"A:B", 0, 0, 30, 30, -2, "png", "fresh")};  // a ":": exported, never reused
    ASSERT_EQ(Read(), 0) << c.name;
    if (c.saved) {
      ASSERT_EQ(Received().size(), 1u) << c.name;
      EXPECT_FALSE(fs::is_symlink(file)) << c.name;
      EXPECT_EQ(ReadFile(file.u16string()), "fresh") << c.name;
      EXPECT_EQ(m_ui.MessageBoxes().size(), boxes) << c.name;
    } else {
      EXPECT_TRUE(Received().empty()) << c.name;
      ASSERT_EQ(m_ui.MessageBoxes().size(), boxes + 1) << c.name;
      const CString expected = CString(u"Failed to save the picture file: ") + file.u16string().c_str() +
                               u". Error Code: 183.";  // ERROR_ALREADY_EXISTS
      EXPECT_EQ(m_ui.MessageBoxes().back().text, expected) << c.name;
      EXPECT_FALSE(fs::exists(file)) << c.name;
    }
    // Had a write gone through a link, the new bytes would be in this file. The links at the
    // temporary names must also still be links, so they were neither followed nor replaced.
    EXPECT_EQ(ReadFile(precious.u16string()), "precious") << c.name;
    for (const std::string& n : planted) EXPECT_TRUE(fs::is_symlink(folder / n)) << c.name << ": " << n;
  }
  // The name source refers to local variables of this test, so it must be taken out before they go
  // out of scope.
  qg_win::SetTemporaryNameSource(nullptr);
}

TEST_F(PictureExportTest, RelativeFolderUnderTheDrawingFolderAndItsFallback) {
  const fs::path drawings = m_dir / "Dwg";
  fs::create_directories(drawings);
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", u"img");
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", Utf8ToUtf16(drawings.string()).c_str());
  EXPECT_EQ(GetPicturesFolder().str(), Utf8ToUtf16(drawings.string() + "/img/"));
  EXPECT_TRUE(fs::is_directory(drawings / "img"));

  // Here the drawing folder is missing together with its parent, so the relative folder is given
  // up for the one in the documents, which must exist after the call.
  CRegistry::WriteProfileString(kGlobalSection, u"CurDrawingFolder", Utf8ToUtf16((m_dir / "gone" / "Dwg").string()).c_str());
  const std::u16string fallback = GetPicturesFolder().str();
  EXPECT_EQ(fallback, Utf8ToUtf16(std::string(getenv("HOME")) + "/Documents/Quillgrid Pictures/"));
  EXPECT_TRUE(fs::is_directory(Utf16ToUtf8(fallback)));
}

TEST_F(PictureExportTest, DefaultFolderIsInTheDocuments) {
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", nullptr);
  EXPECT_EQ(GetPicturesFolder().str(), Utf8ToUtf16(std::string(getenv("HOME")) + "/Documents/Quillgrid Pictures/"));
  CRegistry::WriteProfileString(kGlobalSection, u"PicturesFolder", u"");
  EXPECT_EQ(GetPicturesFolder().str(), Utf8ToUtf16(std::string(getenv("HOME")) + "/Documents/Quillgrid Pictures/"));
}

TEST_F(PictureExportTest, UnsavedWorkbookChartAndMetafileNames) {
  m_shapes = {Chart(u"Chart 1", 0, 0, 30, 15), Group(u"Group 5", {Rect(u"A", 100, 0, 5, 5), Rect(u"B", 110, 0, 5, 5)})};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 2u);
  const std::u16string folder = PicturesFolder();
  // The workbook has no path here and so counts as unsaved. Both names start with twelve digits
  // that cannot be written down beforehand, so their form is checked before the rest is compared.
  for (const auto& r : Received()) {
    const std::u16string path = Text(r.szPicturePath);
    ASSERT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_TRUE(IsTimeStamp(path.substr(folder.size()))) << Utf8(r.szPicturePath);
    EXPECT_TRUE(fs::exists(Utf16ToUtf8(path)));
  }
  EXPECT_EQ(Text(Received()[0].szPicturePath).substr(folder.size() + 12), u"Chart 1.bmp");
  EXPECT_EQ(Text(Received()[1].szPicturePath).substr(folder.size() + 12), u"Group 5.wmf");
}

TEST_F(PictureExportTest, PathTooLongForTheRecordSkipsTheShape) {
  // With the folder and the extension added, 250 characters no longer fit the record's path field.
  // The picture is left out rather than sent with a path cut short, and the rectangle after it is
  // still read.
  const std::u16string longName(250, u'n');
  m_shapes = {Picture(longName, 0, 0, 30, 30), Rect(u"R", 50, 0, 10, 10)};
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].nAutoShapeType, 1);
}

}  // namespace
}  // namespace shape_test
