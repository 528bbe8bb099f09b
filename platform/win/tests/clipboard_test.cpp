// Clipboard formats and data ownership, global memory blocks, and metafile handles and files,
// in the way the picture export reads what a copy in Excel left on the clipboard.
#include "platform/win/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The smallest WMF: the 18-byte header and the end-of-file record.
std::vector<BYTE> TinyWmf() {
  return {1, 0, 9, 0, 0, 3,                // type, header size (words), version
          12, 0, 0, 0,                     // size in words
          0, 0,                            // objects
          3, 0, 0, 0,                      // largest record (words)
          0, 0,                            // parameters
          3, 0, 0, 0, 0, 0};               // EOF record
}

HGLOBAL BlockWith(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
  }
};

TEST(ClipboardFormats, RegisteredNamesIgnoreCase) {
  UINT png = RegisterClipboardFormatW(u"PNG");
  UINT jfif = RegisterClipboardFormatW(u"JFIF");
  EXPECT_GE(png, 0xC000u);
  EXPECT_GE(jfif, 0xC000u);
  EXPECT_NE(png, jfif);
  EXPECT_EQ(png, RegisterClipboardFormatW(u"png"));
  EXPECT_EQ(jfif, RegisterClipboardFormatW(u"jFiF"));
  EXPECT_EQ(0u, RegisterClipboardFormatW(u""));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());

  char16_t name[16];
  std::fill(std::begin(name), std::end(name), u'#');
  EXPECT_EQ(4, GetClipboardFormatNameW(jfif, name, 16));
  EXPECT_EQ(std::u16string(u"JFIF"), std::u16string(name));
  EXPECT_EQ(u'#', name[5]);
  // Cut to the buffer, with its NUL.
  EXPECT_EQ(2, GetClipboardFormatNameW(jfif, name, 3));
  EXPECT_EQ(std::u16string(u"JF"), std::u16string(name));
  EXPECT_EQ(0, GetClipboardFormatNameW(CF_METAFILEPICT, name, 16));
  EXPECT_EQ(0, GetClipboardFormatNameW(0xFFFF, name, 16));
}

TEST(GlobalMemory, MoveableBlocks) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(64u, GlobalSize(h));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(nullptr, p);
  EXPECT_NE(static_cast<void*>(p), h);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, p[i]);
  EXPECT_EQ(p, GlobalLock(h));
  EXPECT_TRUE(GlobalUnlock(h));   // one lock left
  EXPECT_FALSE(GlobalUnlock(h));  // none left
  EXPECT_EQ(0u, GetLastError());
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());
  EXPECT_EQ(nullptr, GlobalFree(h));
  EXPECT_EQ(h, GlobalFree(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(0u, GlobalSize(h));
  EXPECT_EQ(nullptr, GlobalLock(h));

  HGLOBAL fixed = GlobalAlloc(GPTR, 8);
  ASSERT_NE(nullptr, fixed);
  EXPECT_EQ(fixed, GlobalLock(fixed));
  EXPECT_EQ(8u, GlobalSize(fixed));
  EXPECT_EQ(nullptr, GlobalFree(fixed));
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0u, GlobalSize(empty));
  GlobalFree(empty);
}

TEST_F(ClipboardTest, NeedsToBeOpen) {
  HGLOBAL h = BlockWith("x");
  EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(0u, EnumClipboardFormats(0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  GlobalFree(h);
}

TEST_F(ClipboardTest, OneThreadAtATime) {
  HWND owner = reinterpret_cast<HWND>(0x77);
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(owner, GetOpenClipboardWindow());
  BOOL otherOpened = TRUE;
  DWORD otherError = 0;
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    otherError = GetLastError();
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), otherError);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(nullptr, GetOpenClipboardWindow());
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    if (otherOpened) CloseClipboard();
  }).join();
  EXPECT_TRUE(otherOpened);
}

// What a copied picture leaves: several formats, read back by name as the picture export does.
TEST_F(ClipboardTest, FormatsInOrderAndDataOwnership) {
  UINT png = RegisterClipboardFormatW(u"PNG");
  UINT jfif = RegisterClipboardFormatW(u"JFIF");
  const std::string pngBytes = "\x89PNG\r\n\x1a\n-data";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL first = BlockWith("old");
  EXPECT_EQ(first, SetClipboardData(png, first));
  HGLOBAL pngBlock = BlockWith(pngBytes);
  EXPECT_EQ(pngBlock, SetClipboardData(png, pngBlock));  // replaces and frees the first
  EXPECT_EQ(0u, GlobalSize(first));
  HGLOBAL jpg = BlockWith("\xFF\xD8\xFF");
  SetClipboardData(jfif, jpg);
  SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(0x4242));  // a GDI handle, kept as is
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(png));
  EXPECT_TRUE(IsClipboardFormatAvailable(jfif));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  EXPECT_EQ(3, CountClipboardFormats());

  ASSERT_TRUE(OpenClipboard(nullptr));
  std::vector<UINT> formats;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(0u, GetLastError());
  EXPECT_EQ((std::vector<UINT>{png, jfif, CF_BITMAP}), formats);
  HGLOBAL got = GetClipboardData(png);
  ASSERT_EQ(pngBlock, got);
  ASSERT_EQ(pngBytes.size(), GlobalSize(got));
  EXPECT_EQ(0, std::memcmp(GlobalLock(got), pngBytes.data(), pngBytes.size()));
  GlobalUnlock(got);
  EXPECT_EQ(nullptr, GetClipboardData(CF_DIB));
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x4242), GetClipboardData(CF_BITMAP));

  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(0, CountClipboardFormats());
  EXPECT_EQ(0u, GlobalSize(pngBlock));  // freed by the clipboard
  EXPECT_EQ(0u, GlobalSize(jpg));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, MetafilePictureIsFreedWithItsMetafile) {
  std::vector<BYTE> wmf = TinyWmf();
  HMETAFILE hmf = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
  ASSERT_NE(nullptr, hmf);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(h));
  *mfp = METAFILEPICT{8, 2540, 1270, hmf};
  GlobalUnlock(h);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_METAFILEPICT, h);
  ASSERT_TRUE(CloseClipboard());

  ASSERT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* read = static_cast<METAFILEPICT*>(GlobalLock(GetClipboardData(CF_METAFILEPICT)));
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(8, read->mm);
  EXPECT_EQ(2540, read->xExt);
  EXPECT_EQ(hmf, read->hMF);
  EXPECT_EQ(wmf.size(), GetMetaFileBitsEx(read->hMF, 0, nullptr));
  GlobalUnlock(GetClipboardData(CF_METAFILEPICT));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(0u, GetMetaFileBitsEx(hmf, 0, nullptr));
  EXPECT_FALSE(DeleteMetaFile(hmf));
}

TEST(Metafile, BitsAndFiles) {
  std::vector<BYTE> wmf = TinyWmf();
  EXPECT_EQ(nullptr, SetMetaFileBitsEx(10, wmf.data()));
  std::vector<BYTE> placeable(4 + wmf.size());
  const BYTE key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
  std::copy(std::begin(key), std::end(key), placeable.begin());
  std::copy(wmf.begin(), wmf.end(), placeable.begin() + 4);
  EXPECT_EQ(nullptr, SetMetaFileBitsEx(static_cast<UINT>(placeable.size()), placeable.data()));

  HMETAFILE hmf = SetMetaFileBitsEx(static_cast<UINT>(wmf.size()), wmf.data());
  ASSERT_NE(nullptr, hmf);
  std::vector<BYTE> out(wmf.size() + 4, 0xCD);
  EXPECT_EQ(0u, GetMetaFileBitsEx(hmf, static_cast<UINT>(wmf.size() - 1), out.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(0xCD, out[0]);
  EXPECT_EQ(wmf.size(), GetMetaFileBitsEx(hmf, static_cast<UINT>(out.size()), out.data()));
  EXPECT_TRUE(std::equal(wmf.begin(), wmf.end(), out.begin()));
  EXPECT_EQ(0xCD, out[wmf.size()]);

  fs::path dir = fs::temp_directory_path() / ("qg-wmf-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::u16string file = (dir / "Report_Group 5.wmf").u16string();
  HMETAFILE copy = CopyMetaFileW(hmf, file.c_str());
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(hmf, copy);
  std::ifstream in(dir / "Report_Group 5.wmf", std::ios::binary);
  std::vector<BYTE> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(wmf, written);
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));  // no temporary left
  HMETAFILE loaded = GetMetaFileW(file.c_str());
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(wmf.size(), GetMetaFileBitsEx(loaded, 0, nullptr));

  std::u16string missing = (dir / "no such folder" / "x.wmf").u16string();
  EXPECT_EQ(nullptr, CopyMetaFileW(hmf, missing.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetMetaFileW(missing.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

  EXPECT_TRUE(DeleteMetaFile(loaded));
  EXPECT_TRUE(DeleteMetaFile(copy));
  EXPECT_TRUE(DeleteMetaFile(hmf));
  fs::remove_all(dir);
}

}  // namespace
