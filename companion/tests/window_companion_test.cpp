// The companion window in this process: found by its caption, fed with SendMessageW as the
// add-in feeds it, writing its drawing at IMPORT_DONE with the options of the registry, keeping a
// capture, publishing the list block and CurDrawingFolder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "companion/companion_window.h"
#include "companion/dxf_writer.h"
#include "companion/list_block.h"
#include "companion/registry_options.h"
#include "companion/tests/dxf_reader.h"
#include "companion/tests/isolation.h"
#include "companion/tests/send_import.h"
#include "platform/win/filemap.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace qg::companion::test {
namespace {

namespace fs = std::filesystem;

// The ASSERT macros return from this helper only, so a failed registry call marks the test as
// failed while the calling test runs on. RegCreateKeyExW opens a key that exists and creates one
// that doesn't, so repeated calls overwrite the value in place.
void SetDword(const WCHAR* key, const WCHAR* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(k);
}

void SetString(const WCHAR* key, const WCHAR* name, const std::u16string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  // The size is in bytes and includes the terminating NUL: u"abc" is passed as (3 + 1) * 2 = 8
  // bytes.
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

std::optional<std::u16string> GetString(const WCHAR* key, const WCHAR* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
  WCHAR buffer[1024] = {};
  // Offering two bytes less than the zeroed buffer holds keeps its last unit at zero, so the text
  // ends even if the value was stored without a NUL. A value longer than 2046 bytes makes the
  // query fail and reads as absent.
  DWORD type = 0, size = sizeof buffer - 2;
  const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  // A missing value and a value of another type both come back as nullopt, so a caller can't tell
  // them apart.
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::u16string(buffer);
}

// Every test starts from a fresh option store (the binary may run all tests in one process).
class CompanionWindowTest : public ::testing::Test {
 protected:
  // The result is ignored because a store that was never written has no tree to delete, which is
  // just as good a start.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tarvo"); }
};
using RegistryOptionsTest = CompanionWindowTest;

// The folder carries the name of the running test, so tests with different names don't meet each
// other's files. It can be called only while a test runs, since current_test_info() is null
// otherwise. Calling it again is harmless: create_directories accepts a folder that exists.
fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = qg::test::IsolatedEnvironment::Root() / "out" / info->name();
  fs::create_directories(d);
  return d;
}

// Both kinds of text entity are gathered from every block into one list, in the order of the
// report. An MTEXT is read through its plain field, a TEXT through its text field.
std::vector<std::string> Texts(const Json& report) {
  std::vector<std::string> out;
  for (const auto& [name, block] : report["blocks"].o)
    for (const Json& e : block["entities"].a)
      if (e["type"].s == "MTEXT" || e["type"].s == "TEXT") out.push_back(e["type"].s == "MTEXT" ? e["plain"].s : e["text"].s);
  return out;
}

// One entry is kept per entity, duplicates included, so a caller can check the number of entities
// and their layers in a single comparison.
std::vector<std::string> LayersOf(const Json& report, const std::string& type) {
  std::vector<std::string> out;
  for (const auto& [name, block] : report["blocks"].o)
    for (const Json& e : block["entities"].a)
      if (e["type"].s == type) out.push_back(e["layer"].s);
  return out;
}

TEST_F(CompanionWindowTest, SentImportBecomesAnAuditedDrawing) {
  const fs::path dir = Dir();
  CompanionWindow window;
  std::vector<DrawingWritten> seen;
  // The handler collects every drawing instead of the last one, so that a second, unwanted drawing
  // would show in the size check below.
  window.SetDrawingHandler([&](const DrawingWritten& d) { seen.push_back(d); });
  std::string error;
  ASSERT_TRUE(window.Create({(dir / "t.dxf").string(), (dir / "t.png").string(), (dir / "t.cap").string(), {}}, &error))
      << error;

  HWND found = FindWindowW(nullptr, kCompanionWindowCaption);
  // Equality with the window's own handle also shows that no other window with the same caption is
  // found first.
  ASSERT_EQ(found, window.Handle());
  const auto cells = SmallTable();
  // SendMessageW returns only after the window procedure has handled the message, so the drawing
  // and its preview are finished when this call returns and no message loop is needed.
  SendImport(found, 2, 3, cells);

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].result.ok) << seen[0].result.error;
  EXPECT_EQ(seen[0].dxfPath, (dir / "t.dxf").string());
  EXPECT_TRUE(fs::exists(dir / "t.png"));
  const Json r = ReadDxfReport((dir / "t.dxf").string());
  EXPECT_EQ(r["errors"].size(), 0u);
  EXPECT_EQ(r["fixes"].size(), 0u);
  // Three of the six cells are empty, and an empty cell gives no text entity.
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"Item", "Count", "Price"}));
  EXPECT_EQ(window.Session().Tables().size(), 1u);
  // One table size, six records (2 x 3 cells) and one IMPORT_DONE make 8.
  EXPECT_EQ(window.MessagesReceived(), 8u);

  // The capture appears when the window goes, with every message in the order sent.
  EXPECT_FALSE(fs::exists(dir / "t.cap"));
  // Destroying the window explicitly, not by leaving the scope, lets the test see whether writing
  // the capture failed, and gives it the file to read while still in the test body.
  ASSERT_TRUE(window.Destroy(&error)) << error;
  std::vector<LinkMessage> messages;
  ASSERT_TRUE(ReadCapture((dir / "t.cap").string(), &messages, &error)) << error;
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_EQ(messages.front().id, WM_TABLE_SIZE);
  EXPECT_EQ(messages.front().wParam, 2);
  EXPECT_EQ(messages.front().lParam, 3);
  // Message 0 is the table size, so the record of cell i - 1 is message i. The size is asserted
  // before the bytes are compared, because memcmp would otherwise read past a short record.
  for (std::size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(messages[i].id, WM_COPYDATA);
    EXPECT_EQ(messages[i].lParam, std::int64_t(kLinkCopyDataTag));
    ASSERT_EQ(messages[i].bytes.size(), kCellRecordSize);
    EXPECT_EQ(std::memcmp(messages[i].bytes.data(), cells[i - 1].get(), kCellRecordSize), 0);
  }
  EXPECT_EQ(messages.back().id, WM_COMPANION_SIGNAL);
  EXPECT_EQ(messages.back().lParam, IMPORT_DONE);
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
}

TEST_F(CompanionWindowTest, LaterImportsGoToNumberedFiles) {
  const fs::path dir = Dir();
  CompanionWindow window;
  std::string error;
  ASSERT_TRUE(window.Create({(dir / "d.dxf").string(), {}, {}, {}}, &error)) << error;
  const auto cells = SmallTable();
  // All three imports go through one window, since the numbering runs per window. The first keeps
  // the name it was given and the later ones get their number.
  for (int i = 0; i < 3; ++i) SendImport(window.Handle(), 2, 3, cells);
  ASSERT_EQ(window.DrawingCount(), 3);
  for (const char* name : {"d.dxf", "d-2.dxf", "d-3.dxf"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
  // Drawing numbers start at 1, so the last of three carries 3, the same number as in its file
  // name.
  EXPECT_EQ(window.LastDrawing()->number, 3);
}

// The window hands the session every record before IMPORT_DONE writes the drawing: with and
// without a capture the drawing is the one a session fed directly gives, and the session holds
// every cell.
TEST_F(CompanionWindowTest, ManyRecordsGiveTheDrawingOfADirectSession) {
  const fs::path dir = Dir();
  const int rows = 150, cols = 20;
  auto cells = Grid(std::vector<double>(rows, 15), std::vector<double>(cols, 48));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // 7919 shares no factor with 1000, so the 3000 cells run through v0 to v999 three times in a
    // scattered order: cell 1 says v919, cell 2 v838. A record that is lost or swapped with its
    // neighbour therefore changes the drawing.
    SetField(cells[i]->szText, u"v" + Utf8ToUtf16(std::to_string(i * 7919 % 1000)));
    // The edge changes with a period of 3 and the fill with a period of 5, so the pattern repeats
    // every 15 cells and includes all four combinations of edge and fill.
    cells[i]->edgeBottom = BorderEdge{1, i % 3 == 0 ? -4138 : 2, 0, 0, {}};
    cells[i]->nFillColorIndex = i % 5 == 0 ? 6 : -4142;
    cells[i]->crFillColor = 0x00FFFF;
  }
  CompanionSession direct;
  Feed(direct, rows, cols, cells);
  // The expected text is built with the same options and the same folder as the window uses.
  // Nothing writes options in this test, so both sides load the defaults of an empty store.
  const std::string expected =
      DxfText(BuildDrawing(direct, LoadRegistryDrawingOptions(), {}, dir.string()));

  for (const bool capture : {false, true}) {
    SCOPED_TRACE(capture ? "with a capture" : "without a capture");
    // A new window per pass starts with an empty session and a drawing count of zero. It is
    // destroyed at the end of the pass, before the next one is created under the same caption.
    CompanionWindow window;
    std::string error;
    const fs::path dxf = dir / (capture ? "c.dxf" : "n.dxf");
    ASSERT_TRUE(window.Create({dxf.string(), {}, capture ? (dir / "c.cap").string() : "", {}}, &error)) << error;
    SendImport(window.Handle(), rows, cols, cells);
    ASSERT_EQ(window.DrawingCount(), 1);
    ASSERT_TRUE(window.LastDrawing()->result.ok) << window.LastDrawing()->result.error;
    EXPECT_EQ(window.Session().Tables()[0].cells.size(), std::size_t(rows * cols));
    // Binary mode keeps the bytes as written, since the comparison is meant to be exact.
    std::ifstream in(dxf, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole drawings; the sizes
    // are enough to start from.
    EXPECT_TRUE(written == expected) << written.size() << " bytes, expected " << expected.size();
    ASSERT_TRUE(window.Destroy(&error)) << error;
  }
  // The capture of the second pass is complete by now, because Destroy was called at the end of
  // that pass.
  std::vector<LinkMessage> messages;
  std::string error;
  ASSERT_TRUE(ReadCapture((dir / "c.cap").string(), &messages, &error)) << error;
  // The 3000 records stand between the table size and IMPORT_DONE, 3002 messages in all, which is
  // why cell i is compared with message i + 1.
  ASSERT_EQ(messages.size(), cells.size() + 2);
  for (std::size_t i = 0; i < cells.size(); ++i)
    ASSERT_EQ(std::memcmp(messages[i + 1].bytes.data(), cells[i].get(), kCellRecordSize), 0) << i;
}

TEST_F(CompanionWindowTest, NumberedPaths) {
  // Number 1 leaves the path alone; higher numbers go in before the extension, or at the end if
  // there is none. The last case shows that a dot in a folder's name is not taken for the start of
  // an extension.
  const struct {
    const char* first;
    int number;
    const char* expected;
  } cases[] = {
      {"out.dxf", 1, "out.dxf"},          {"out.dxf", 2, "out-2.dxf"},
      {"/a/b/out.dxf", 10, "/a/b/out-10.dxf"}, {"noext", 3, "noext-3"},
      {"dir.v1/x.dxf", 2, "dir.v1/x-2.dxf"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompanionWindow::NumberedPath(c.first, c.number), c.expected) << c.first;
}

TEST_F(CompanionWindowTest, BrokenOffImportWritesNothing) {
  const fs::path dir = Dir();
  CompanionWindow window;
  std::string error;
  ASSERT_TRUE(window.Create({(dir / "b.dxf").string(), {}, {}, {}}, &error)) << error;
  const auto cells = SmallTable();
  SendImport(window.Handle(), 2, 3, cells, /*done=*/false);
  // A record of a size the link does not use is refused, not trusted.
  std::vector<std::uint8_t> junk(100, 0xAB);
  // The structure only points at the bytes. A local vector is enough because SendMessageW doesn't
  // return before the window has finished with them.
  COPYDATASTRUCT cds{0, DWORD(junk.size()), junk.data()};
  SendMessageW(window.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  EXPECT_EQ(window.Session().Counters().rejectedRecords, 1u);
  // All six cells have arrived, but only IMPORT_DONE triggers a drawing; a full table alone does
  // not.
  EXPECT_TRUE(window.DrawingCount() == 0);
  EXPECT_FALSE(fs::exists(dir / "b.dxf"));
}

TEST_F(CompanionWindowTest, FailedPreviewLeavesNoDrawing) {
  const fs::path dir = Dir();
  CompanionWindow window;
  std::string error;
  // The folder "missing" is never created, so the preview can't be written while the path of the
  // drawing itself is fine.
  ASSERT_TRUE(window.Create({(dir / "p.dxf").string(), (dir / "missing" / "p.png").string(), {}, {}}, &error)) << error;
  SendImport(window.Handle(), 2, 3, SmallTable());
  // A failed drawing is counted and reported like any other; its result carries the failure and a
  // text saying why.
  ASSERT_EQ(window.DrawingCount(), 1);
  EXPECT_FALSE(window.LastDrawing()->result.ok);
  EXPECT_FALSE(window.LastDrawing()->result.error.empty());
  EXPECT_FALSE(fs::exists(dir / "p.dxf"));
  // Walking the folder catches leftovers under any name, such as a temporary file, and not just
  // the drawing checked above.
  for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(CompanionWindowTest, UnwritableCaptureRefusesToStart) {
  CompanionWindow window;
  std::string error;
  // The capture isn't written until the window goes, yet a path that can't be written has to fail
  // here, before an import is accepted that could not be recorded.
  EXPECT_FALSE(window.Create({"/tmp/x.dxf", {}, "/nonexistent-folder/cap.bin", {}}, &error));
  // The message has to name the path, so that the user can tell which of the files was refused.
  EXPECT_NE(error.find("/nonexistent-folder/cap.bin"), std::string::npos) << error;
  EXPECT_EQ(FindWindowW(nullptr, kCompanionWindowCaption), nullptr);
}

TEST_F(CompanionWindowTest, WritesCurDrawingFolderAndPublishesTheListBlock) {
  const fs::path dir = Dir();
  // The layers are set before Create because the block is read right after it, with no import in
  // between.
  SetString(kGlobalSectionKey, u"TextLayer", u"Texts");
  SetString(kGlobalSectionKey, u"BorderLayer", u"*");
  {
    CompanionWindow window;
    std::string error;
    // The detour through "sub" and ".." must be gone from the published folder, which is compared
    // with the plain path of the test's folder. Creation must also give no warning.
    ASSERT_TRUE(window.Create({(dir / "sub" / ".." / "l.dxf").string(), {}, {}, {}}, &error)) << error;
    EXPECT_TRUE(window.Warnings().empty()) << window.Warnings()[0];
    EXPECT_EQ(GetString(kGlobalSectionKey, u"CurDrawingFolder"), Utf8ToUtf16(dir.string()));

    HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, kCompanionListBlockName);
    ASSERT_NE(h, nullptr);
    const auto* view = static_cast<const char16_t*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // The block is read as a NUL-terminated string and copied here, so the checks below don't
    // depend on the view that is unmapped next.
    const std::u16string text(view);
    UnmapViewOfFile(view);
    CloseHandle(h);
    // Another test process may publish at the same moment; every companion publishes the same
    // palette line, and layer "0" first.
    const std::u16string layers = std::u16string(kListBlockLayerMarker) + u":0";
    // rfind with position 0 can only match at the very start, which makes it a test for a prefix;
    // whatever layers follow "0" don't matter.
    EXPECT_EQ(text.rfind(layers, 0), 0u);
    const std::size_t colours = text.find(kListBlockColorMarker);
    ASSERT_NE(colours, std::u16string::npos);
    // The line runs from the marker up to the next newline. If the colour line is the last and has
    // no newline, the length becomes huge and substr cuts it at the end of the text.
    const std::u16string line = text.substr(colours, text.find(u'\n', colours) - colours);
    // 255 separators mean 256 entries, one for each colour index from 0 to 255.
    EXPECT_EQ(std::count(line.begin(), line.end(), u'|'), 255);
    // The separator is part of the comparison, so a longer number that merely starts with 255
    // would not pass.
    EXPECT_EQ(line.substr(37, 4), u"255|");  // ACI 1, red, as COLORREF 0x0000FF
  }
  // Gone with the window (unless another process holds one too, which a private registry test
  // cannot rule out; so only the layer line of our own text is checked above).
}

TEST_F(CompanionWindowTest, ListBlockNamesTheLayersOfTheOptions) {
  SetString(kGlobalSectionKey, u"TextLayer", u"Texts");
  SetString(kGlobalSectionKey, u"FillLayer", u"Fills");
  SharedListBlock block;
  // The process id in the name keeps test processes that run side by side from opening each
  // other's block.
  const std::u16string name = u"qg-test-block-" + Utf8ToUtf16(std::to_string(::getpid()));
  std::string error;
  // The block is published without a window, from the options just stored, so this name is the
  // test's own and the whole layer line can be compared.
  ASSERT_TRUE(block.Publish(name, CompanionListBlockText(LayersForListBlock(LoadRegistryDrawingOptions())), &error))
      << error;
  HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(h, nullptr);
  const auto* view = static_cast<const char16_t*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  const std::u16string text(view);
  UnmapViewOfFile(view);
  CloseHandle(h);
  // Only the first line is compared. Layer "0" comes first, then the two layers that were set;
  // options left unset add no name.
  EXPECT_EQ(text.substr(0, text.find(u'\n')), std::u16string(kListBlockLayerMarker) + u":0|Texts|Fills");
  block.Withdraw();
  // A mapping lives as long as some handle or view to it is open. The test has released its own
  // above, so a failed open here shows that Withdraw let go of the last one.
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
}

// Which section an import's options come from, by FuncState and UseGlobalOption.
TEST_F(RegistryOptionsTest, ImportSectionRule) {
  // G stands for the global section and C for the current options. FuncState 1 takes the current
  // options unless UseGlobalOption is set, 2 takes them either way, and 0 and 3 stay with the
  // global section.
  const struct {
    int funcState, useGlobal;
    const char* layer;
  } cases[] = {{0, 0, "G"}, {0, 1, "G"}, {1, 0, "C"}, {1, 1, "G"}, {2, 0, "C"}, {2, 1, "C"}, {3, 0, "G"}};
  // Both sections hold the same value under different letters, so the layer that comes back tells
  // which section was read.
  SetString(kGlobalSectionKey, u"TextLayer", u"G");
  SetString(kCurrentOptionsSectionKey, u"TextLayer", u"C");
  for (const auto& c : cases) {
    SetDword(kGlobalSectionKey, u"FuncState", DWORD(c.funcState));
    SetDword(kGlobalSectionKey, u"UseGlobalOption", DWORD(c.useGlobal));
    OptionSection section{};
    const DrawingOptions o = LoadRegistryDrawingOptions(&section);
    EXPECT_EQ(o.TextLayer, c.layer) << c.funcState << "," << c.useGlobal;
    EXPECT_EQ(section == OptionSection::kCurrentOptions, std::string(c.layer) == "C");
  }
}

// The suite's name is an alias of the window fixture, so these tests start from an emptied store
// too. FuncState 2 makes the current options active for all that follows.
TEST_F(RegistryOptionsTest, ReadsTheAddinEncodings) {
  // Global values stay global even while the current-options section is active.
  SetDword(kGlobalSectionKey, u"FuncState", 2);
  SetDword(kCurrentOptionsSectionKey, u"ImportObj", 0x3);
  SetString(kCurrentOptionsSectionKey, u"RotationDegree", u"12.5");
  SetString(kCurrentOptionsSectionKey, u"CellExcelPoints", u"abc");  // unparsable: 0, then the default ratio
  SetString(kCurrentOptionsSectionKey, u"LineSpacing", u"1.5");
  SetString(kGlobalSectionKey, u"ShiftChar", u"gy");
  SetString(kCurrentOptionsSectionKey, u"ShiftChar", u"ignored");
  SetString(kGlobalSectionKey, u"TextLayer", u"ignored too");
  SetString(kCurrentOptionsSectionKey, u"BorderObjOpt", u"1");  // text where a DWORD belongs: default
  const DrawingOptions o = LoadRegistryDrawingOptions();
  EXPECT_EQ(o.ImportObj, 3);
  EXPECT_DOUBLE_EQ(o.RotationDegree, 12.5);
  // The value falls back to its default of 72 instead of staying at the 0 that the failed parse
  // gives.
  EXPECT_DOUBLE_EQ(o.CellExcelPoints, 72);
  EXPECT_TRUE(o.Paragraph());
  EXPECT_EQ(o.ShiftChar, "gy");
  // There is no fallback from one section to the other: TextLayer is missing in the active
  // section, so it stays empty although the global section has one.
  EXPECT_EQ(o.TextLayer, "");
  EXPECT_EQ(o.BorderObjOpt, 0);
}

TEST_F(RegistryOptionsTest, MissingStoreGivesDefaultsAndIsNotCreated) {
  const DrawingOptions o = LoadRegistryDrawingOptions();
  EXPECT_EQ(o.ImportObj, 0x7F);
  EXPECT_EQ(o.LineClrOpt, 1);
  HKEY k = nullptr;
  // Loading must only read. The key was deleted in SetUp, so finding it here would mean that the
  // load created it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kGlobalSectionKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(CompanionWindowTest, OptionsAreReadAtImportDone) {
  const fs::path dir = Dir();
  CompanionWindow window;
  std::string error;
  ASSERT_TRUE(window.Create({(dir / "o.dxf").string(), {}, {}, {}}, &error)) << error;
  // Changed after the window started: the drawing still follows them.
  SetDword(kGlobalSectionKey, u"FuncState", 1);
  SetString(kCurrentOptionsSectionKey, u"TextLayer", u"Words");
  SetString(kCurrentOptionsSectionKey, u"BorderLayer", u"Frame");
  SetDword(kCurrentOptionsSectionKey, u"BorderObjOpt", 1);
  SendImport(window.Handle(), 2, 3, SmallTable());
  ASSERT_EQ(window.DrawingCount(), 1);
  ASSERT_TRUE(window.LastDrawing()->result.ok) << window.LastDrawing()->result.error;
  const Json r = ReadDxfReport((dir / "o.dxf").string());
  // Three of the six cells have text, so exactly three MTEXT entities are expected, each on the
  // text layer.
  EXPECT_EQ(LayersOf(r, "MTEXT"), std::vector<std::string>(3, "Words"));
  const auto lines = LayersOf(r, "LINE");
  EXPECT_FALSE(lines.empty());
  // The list is compared with one of equal length that says only "Frame", so a single line on
  // another layer fails. An empty list would pass this check, hence the one before it.
  EXPECT_EQ(lines, std::vector<std::string>(lines.size(), "Frame"));
  // With BorderObjOpt 1 the borders are drawn as LINE entities, and no polyline may remain beside
  // them.
  EXPECT_TRUE(LayersOf(r, "LWPOLYLINE").empty());
}

// The DXF version comes from the DxfVersion option of the global section, read at IMPORT_DONE;
// the window's own version (--dxf-version) overrides it.
TEST_F(CompanionWindowTest, DxfVersionOptionAndTheWindowsOverride) {
  const fs::path dir = Dir();
  SetDword(kGlobalSectionKey, u"DxfVersion", 2000);
  // The option stays at 2000 in all cases. A window version of 0 means no override, so the option
  // decides and gives AC1015; 2018 and 2004 win over it.
  const struct {
    int windowVersion;
    const char* acadver;
  } cases[] = {{0, "AC1015"}, {2018, "AC1032"}, {2004, "AC1018"}};
  int n = 0;
  for (const auto& c : cases) {
    // Each case has a window of its own, whose first drawing keeps the plain name, so the counter
    // is needed to keep the files apart: v0.dxf, v1.dxf, v2.dxf.
    const std::string dxf = (dir / ("v" + std::to_string(n++) + ".dxf")).string();
    CompanionWindow window;
    std::string error;
    ASSERT_TRUE(window.Create({dxf, {}, {}, {}, false, c.windowVersion}, &error)) << error;
    SendImport(window.Handle(), 2, 3, SmallTable());
    ASSERT_EQ(window.DrawingCount(), 1);
    ASSERT_TRUE(window.LastDrawing()->result.ok) << window.LastDrawing()->result.error;
    EXPECT_EQ(ReadDxfReport(dxf)["version"].s, c.acadver) << c.windowVersion;
  }
}

}  // namespace
}  // namespace qg::companion::test
