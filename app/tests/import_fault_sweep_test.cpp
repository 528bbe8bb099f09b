// One whole conversion under every host failure in turn. A clean run records the host calls of a
// small import (connection included); then, for every k, a fresh Excel stand-in fails its kth
// call (with E_FAIL, with 0x800AC472, and with 0x800AC472 for every call from the kth on, as when
// Excel stops taking calls) and the conversion runs again as `quillgrid convert` runs it.
// Whatever fails, Excel gets its screen updating and zoom back where it still takes calls, the
// progress window is gone, and either the import fails without IMPORT_DONE, having sent the
// companion only what the clean run sent up to there, and leaves the drawing already there alone,
// or the failure is one that the add-in drops and the drawing is written complete.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/convert_run.h"
#include "companion/capture.h"
#include "companion/tests/isolation.h"
#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/cell_record.h"
#include "link/messages.h"
#include "platform/mfc/scripted_driver.h"
#include "platform/win/registry.h"
#include "base/utf.h"

namespace {

namespace fs = std::filesystem;
using qg::host::Member;
using qg::test::IsolatedEnvironment;

constexpr int32_t kZoom = 75;

// Every conversion publishes its windows as files in the runtime folder, writes a picture file,
// registry values and its drawing, each renamed into place: thousands of renames and syncs in a
// sweep, each of which can take milliseconds on a busy disk. The isolated world of this test
// (made from the temporary folder when the tests start) goes to memory when the machine has it,
// as the runtime folder of a desktop session does.
[[maybe_unused]] const bool kWorldInMemory = [] {
  if (::access("/dev/shm", W_OK | X_OK) != 0) return false;
  ::setenv("TMPDIR", "/dev/shm", 1);
  return true;
}();

// A2:B2 under a cell-value condition (A2 meets it, B2 not), a bold filled header with a border,
// a merge, and a rectangle with text; the window at 75 % so that the shape reader changes the zoom.
// The last row and column hold values, so that the range trimmed by the last cells found is the
// used range A1:C2 itself.
qg::model::WorkbookBuilder SmallBook() {
  using namespace qg::model;
  WorkbookBuilder b(u"Sweep.xlsx", u"/data");
  StyleSpec head;
  head.font.bold = true;
  head.fill.pattern = xlc::xlPatternSolid;
  head.fill.color = Color::FromRgb(MakeRgb(255, 255, 0));
  head.border.bottom = {BorderStyle::Thin, Color()};
  const uint32_t headStyle = b.Style(head);
  ConditionalRule above3;
  above3.type = xlc::xlCellValue;
  above3.op = xlc::xlGreater;
  above3.formulas = {u"=3"};
  DifferentialFormat red;
  red.fill.color = Color::FromRgb(MakeRgb(255, 0, 0));
  Shape note;
  note.kind = ShapeKind::AutoShape;
  note.name = u"Rectangle 1";
  note.left = 10, note.top = 5, note.width = 40, note.height = 20;
  note.hasText = true;
  note.text.text = u"Note";
  b.Sheet(u"Sheet1")
      .Value("A1", u"Item")
      .Style("A1", headStyle)
      .Value("B1", u"Merged")
      .Merge("B1:C1")
      .Value("A2", 5.0)
      .Value("B2", 2.0)
      .Value("C2", u"x")
      .Condition("A2:B2", above3, red)
      .Zoom(kZoom)
      .AddShape(note);
  return b;
}

// A valid 1 x 1 PNG.
const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80,
    0xEB, 0x47, 0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The small book with what the other readers take: a cell whose font changes inside its text,
// a formula, an expression condition, a picture and a drop-down.
qg::model::WorkbookBuilder RichBook() {
  using namespace qg::model;
  WorkbookBuilder b = SmallBook();
  Font italic;
  italic.italic = true;
  ConditionalRule expression;
  expression.type = xlc::xlExpression;
  expression.formulas = {u"=B3>5"};
  DifferentialFormat bold;
  bold.font.bold = true;
  Shape picture;
  picture.kind = ShapeKind::Picture;
  picture.type = mso::msoPicture;
  picture.autoShapeType = mso::msoShapeMixed;
  picture.name = u"Picture 2";
  picture.left = 100, picture.top = 10, picture.width = 30, picture.height = 30;
  auto png = std::make_shared<Picture>();
  png->bytes = std::make_shared<std::vector<uint8_t>>(std::begin(kTinyPng), std::end(kTinyPng));
  png->format = "png";
  picture.picture = png;
  Shape drop;
  drop.kind = ShapeKind::FormControl;
  drop.type = mso::msoFormControl;
  drop.autoShapeType = mso::msoShapeMixed;
  drop.name = u"Drop Down 3";
  drop.left = 10, drop.top = 70, drop.width = 50, drop.height = 15;
  drop.control = FormControl{};
  drop.control->controlType = xlc::xlDropDown;
  drop.control->listIndex = 2;
  drop.control->listFillRange = u"$A$1:$A$2";
  b.Sheet(u"Sheet1")
      .Rich("A3", u"ab", {{1, Font{}}, {1, italic}})
      .Formula("B3", u"=A2*2", 10.0)
      .Condition("B3", expression, bold)
      .AddShape(picture);
  b.Sheet(u"Sheet1").AddShape(drop);
  return b;
}

std::string Name(Member m) { return Utf16ToUtf8(qg::host::MemberName(m)); }
bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets (or with -1 removes) an option of the global section.
void SetOption(const char16_t* name, int value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\Tarvo\\Quillgrid", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value < 0) {
    RegDeleteValueW(key, name);
  } else {
    const DWORD v = DWORD(value);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// Sets (or with nullptr removes) a text option of the global section.
void SetTextOption(const char16_t* name, const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\Tarvo\\Quillgrid", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (!value) {
    RegDeleteValueW(key, name);
  } else {
    const std::u16string v(value);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// The files of a folder and what each holds.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out[e.path().filename().string()] = ReadAll(e.path());
  return out;
}

// One way of importing: a workbook, the options it runs with, whole sheet or selection.
struct SweepCase {
  const char* name;
  qg::model::WorkbookBuilder (*book)();
  std::vector<std::pair<const char16_t*, int>> options;
  bool selectedRange = false;
  const char* selection = nullptr;  // the selected areas for a selection import
};

// What one conversion left behind.
struct RunResult {
  qg_app::ConvertOutcome out;
  std::vector<CString> boxes;      // message boxes, in order
  size_t windowsShown = 0, windowsClosed = 0;
  bool screenUpdating = false;
  std::vector<bool> screenUpdatingLog;
  int32_t zoom = 0;
  std::optional<Member> failed;    // the member the planned failure hit
  uint64_t injected = 0;
  // What reached the companion, without the disconnection signal that ends every run.
  std::vector<qg::companion::LinkMessage> messages;
};

using Messages = std::vector<qg::companion::LinkMessage>;

// The same message; a record's wParam is the sending window, which every run creates anew.
bool Same(const qg::companion::LinkMessage& a, const qg::companion::LinkMessage& b) {
  return a.id == b.id && (a.wParam == b.wParam || a.id == kLinkCopyDataMessage) && a.lParam == b.lParam &&
         a.bytes == b.bytes;
}
bool IsRecord(const qg::companion::LinkMessage& m) { return m.id == kLinkCopyDataMessage; }
bool IsShapeRecord(const qg::companion::LinkMessage& m) { return IsRecord(m) && m.bytes.size() == kShapeRecordSize; }
bool IsImportDone(const qg::companion::LinkMessage& m) {
  return m.id == WM_COMPANION_SIGNAL && m.lParam == IMPORT_DONE;
}

// Whether a is the first a.size() messages of b; with `lastMayDiffer`, a's last message may
// instead be another record in the place of b's.
bool IsPrefix(const Messages& a, const Messages& b, bool lastMayDiffer = false) {
  if (a.size() > b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i]) && !(lastMayDiffer && i + 1 == a.size() && IsRecord(a[i]) && IsRecord(b[i])))
      return false;
  return true;
}

// The messages that differ between two lists of the same length.
std::vector<size_t> Differing(const Messages& a, const Messages& b) {
  std::vector<size_t> out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!Same(a[i], b[i])) out.push_back(i);
  return out;
}

// Whether b is a with a run of consecutive shape records left out (the records of one shape,
// or of the members of one group, or none when the failing shape was not to be sent anyway).
bool IsWithoutOneShape(const Messages& a, const Messages& b) {
  if (b.size() > a.size()) return false;
  const size_t left = a.size() - b.size();
  size_t i = 0;
  while (i < b.size() && Same(a[i], b[i])) ++i;
  for (size_t j = i; j < i + left; ++j)
    if (!IsShapeRecord(a[j])) return false;
  for (; i < b.size(); ++i)
    if (!Same(a[i + left], b[i])) return false;
  return true;
}

// Every text field of a cell record ends inside its field, with only zeros after the terminator:
// what a reader wrote before its error was cut off cleanly.
bool TextFieldsEndCleanly(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kCellRecordSize) return true;
  const struct {
    size_t offset, units;
  } fields[] = {
      {offsetof(CellRecord, szAddress), kAddressUnits},       {offsetof(CellRecord, szMergeAddress), kMergeAddressUnits},
      {offsetof(CellRecord, szText), kCellTextUnits},         {offsetof(CellRecord, szFormula), kFormulaUnits},
      {offsetof(CellRecord, szFontRuns), kFontRunsUnits},     {offsetof(CellRecord, szFontName), kCellFontNameUnits},
      {offsetof(CellRecord, szAreaAddress), kAreaAddressUnits}, {offsetof(CellRecord, szSheetName), kSheetNameUnits},
  };
  for (const auto& f : fields) {
    size_t end = 0;
    auto unit = [&](size_t k) { return uint16_t(bytes[f.offset + 2 * k] | bytes[f.offset + 2 * k + 1] << 8); };
    while (end < f.units && unit(end) != 0) ++end;
    if (end == f.units) return false;
    for (size_t k = end + 1; k < f.units; ++k)
      if (unit(k) != 0) return false;
  }
  return true;
}

RunResult Convert(const SweepCase& c, const fs::path& dxf, const std::function<void(qg::host::ExcelHost&)>& plan) {
  RunResult run;
  CScriptedUiDriver ui;  // every message box is answered with its default button
  CUiDriverGuard guard(ui);
  qg::model::WorkbookBuilder b = c.book();
  if (c.selection) b.Sheet(u"Sheet1").Select(c.selection);
  qg_app::ConvertRequest request;
  request.dxfPath = dxf.string();
  const fs::path capture = fs::path(dxf).replace_extension(".cap");
  request.recordsPath = capture.string();
  request.selectedRange = c.selectedRange;
  request.prepareHost = plan;
  request.inspectHost = [&](const qg::host::ExcelHost& host) {
    run.screenUpdating = host.ScreenUpdating();
    run.screenUpdatingLog = host.ScreenUpdatingLog();
    run.zoom = host.ActiveWorkbook().ActiveSheet()->view.zoomScale;
    run.failed = host.LastInjectedFault();
    run.injected = host.InjectedFaults();
  };
  run.out = qg_app::RunConvert(b.Build(), request);
  for (const auto& box : ui.MessageBoxes()) run.boxes.push_back(box.text);
  run.windowsShown = ui.WindowsShown().size();
  run.windowsClosed = ui.WindowsClosed().size();
  std::string error;
  if (!qg::companion::ReadCapture(capture.string(), &run.messages, &error)) ADD_FAILURE() << error;
  std::error_code ec;
  fs::remove(capture, ec);
  std::erase_if(run.messages,
                [](const auto& m) { return m.id == WM_COMPANION_SIGNAL && m.lParam == ADDIN_DISCONNECTING; });
  return run;
}

// What the failure of one call may do to the import.
enum class Outcome {
  Fails,          // nonzero result (or no connection), no IMPORT_DONE, no drawing
  Completes,      // the failure is dropped: the drawing is written, with the tables and the shapes
  DropsTheShape,  // the shape reader drops the shape (with its message); the rest is written
};

const char* Describe(Outcome o) {
  switch (o) {
    case Outcome::Fails: return "fails";
    case Outcome::Completes: return "completes";
    case Outcome::DropsTheShape: return "drops a shape";
  }
  return "?";
}

// Where a call of the clean run was made, told by the calls that open each part of an import.
enum class Part {
  Connection,   // InitApp, up to screen updating off
  Choice,       // the active sheet and the range to import
  Names,        // the active workbook, its name and folder, the sheet's name
  Table,        // ReadTable of one area
  ShapeReader,  // ReadShapes outside its loop: Shapes, Count, the zoom saved and set to 100 %
  ShapeLoop,    // one shape after another
  ZoomRestore,  // ReadShapes putting the zoom back
  Area,         // the range of the next area of a multi-area selection
  End,          // screen updating back on
};

// The calls whose failure the add-in drops, and why; a call that no rule covers ends the import.
//
//  - Application.ScreenUpdating= (both puts): a failure of either is ignored.
//  - The used range and its Rows/Columns/Count: the whole-sheet import falls back to 400 x 200
//    and trims by the last cells found, which for these sheets is the same range; the defined
//    name of a selection (Range.Name, Name.Name): the address stays; the cells of the range
//    chosen (Range.Areas, Areas.Count, Areas.Item and each area's Rows/Columns), counted against
//    the import's limit: the import goes on as without the limit. Excel refusing calls
//    (0x800AC472) is not dropped here: it ends the import like anywhere else.
//  - Per cell, the formula (HasFormula, Formula), fill (Interior.*, Workbook.Colors), border
//    (Borders.Item, Border.*) and font (Font.*, Range.Characters, Characters.*, and what the
//    cell shows: Range.DisplayFormat, DisplayFormat.*) readers drop every error, 0x800AC472
//    included; the fields read before the error stay.
//  - Conditional formats (Range.FormatConditions, FormatConditions.*, FormatCondition.*, the
//    Address of AppliesTo, Evaluate, Range.Activate) drop their errors except
//    0x800AC472, which they pass on.
//  - In the shape reader's loop a failing shape is not sent and the import goes on (with an
//    "AutoShapes Error" box); 0x800AC472 ends the import. TextFrame's HorizontalAlignment,
//    VerticalAlignment and Orientation fall back to defaults and the shape is still sent.
//  - The connection's Version, the active sheet, the selection and its address, the print area,
//    the workbook and sheet names, every call of the grid walk, the shape reader's own Shapes,
//    Count and zoom calls and the ranges of further areas are not dropped.
class Rules {
 public:
  explicit Rules(const std::vector<Member>& calls) : m_calls(calls) {
    Part part = Part::Connection;
    bool screenOff = false;
    for (Member m : calls) {
      switch (m) {
        case Member::Application_ScreenUpdating_Put:
          part = screenOff ? Part::End : Part::Choice;
          screenOff = true;
          break;
        case Member::Application_ActiveWorkbook: part = Part::Names; break;
        case Member::Worksheet_PageSetup:
          if (part != Part::Choice) part = Part::Table;  // the print area is read in the choice
          break;
        case Member::Worksheet_Shapes: part = Part::ShapeReader; break;
        case Member::Shapes_Item: part = Part::ShapeLoop; break;
        case Member::Application_ActiveWindow:
          if (part == Part::ShapeLoop) part = Part::ZoomRestore;
          break;
        case Member::Worksheet_Range:
          if (part == Part::Table || part == Part::ShapeReader || part == Part::ShapeLoop ||
              part == Part::ZoomRestore || part == Part::Area)
            part = Part::Area;
          break;
        default: break;
      }
      m_parts.push_back(part);
    }
  }

  // Every part that a sweep of these calls must reach.
  bool Reaches(Part p) const { return std::find(m_parts.begin(), m_parts.end(), p) != m_parts.end(); }

  // i is 0-based.
  Outcome Of(size_t i, HRESULT hr) const {
    const Member m = m_calls[i];
    const std::string name = Name(m);
    const bool refused = hr == VBA_E_IGNORE;
    const Outcome droppedUnlessRefused = refused ? Outcome::Fails : Outcome::Completes;
    if (m == Member::Application_ScreenUpdating_Put) return Outcome::Completes;
    switch (m_parts[i]) {
      case Part::Choice:
        if (m == Member::Worksheet_UsedRange || m == Member::Range_Rows || m == Member::Range_Columns ||
            m == Member::Range_Count || m == Member::Range_Name || m == Member::Name_Name ||
            m == Member::Range_Areas || m == Member::Areas_Count || m == Member::Areas_Item)
          return droppedUnlessRefused;
        return Outcome::Fails;
      case Part::Table: {
        for (std::string_view dropped :
             {"Interior.", "Border.", "Borders.", "Font.", "Characters.", "DisplayFormat."})
          if (StartsWith(name, dropped)) return Outcome::Completes;
        if (m == Member::Range_HasFormula || m == Member::Range_Formula || m == Member::Range_Characters ||
            m == Member::Range_DisplayFormat || m == Member::Workbook_Colors)
          return Outcome::Completes;
        const bool ofAppliesTo = m_calls[i - 1] == Member::FormatCondition_AppliesTo;
        if (StartsWith(name, "FormatCondition") || m == Member::Range_FormatConditions ||
            m == Member::Application_Evaluate || m == Member::Worksheet_Evaluate || m == Member::Range_Activate ||
            (ofAppliesTo && m == Member::Range_Address))
          return droppedUnlessRefused;
        return Outcome::Fails;
      }
      case Part::ShapeLoop:
        if (m == Member::TextFrame_HorizontalAlignment || m == Member::TextFrame_VerticalAlignment ||
            m == Member::TextFrame_Orientation)
          return Outcome::Completes;
        return refused ? Outcome::Fails : Outcome::DropsTheShape;
      default: return Outcome::Fails;
    }
  }

  // When Excel stops taking calls at call i, the import it is in ends: only the last call
  // (screen updating back on, whose failure is ignored) leaves the import complete, and a
  // connection that fails keeps the import from starting.
  Outcome OfRefusalFrom(size_t i) const { return i + 1 == m_calls.size() ? Outcome::Completes : Outcome::Fails; }

  // The zoom stays at 100 % only when a call putting it back fails; when Excel takes no calls
  // from i on, it stays as the zoom puts before i left it.
  bool RestoresZoom(size_t i, bool fromThenOn) const {
    if (!fromThenOn) return m_parts[i] != Part::ZoomRestore;
    return std::count(m_calls.begin(), m_calls.begin() + i, Member::Window_Zoom_Put) % 2 == 0;
  }
  // Screen updating stays off when the call turning it back on fails (and every call from i
  // on fails once it was turned off).
  bool RestoresScreen(size_t i, bool fromThenOn) const {
    if (!fromThenOn) return m_parts[i] != Part::End;
    return std::count(m_calls.begin(), m_calls.begin() + i, Member::Application_ScreenUpdating_Put) % 2 == 0;
  }

 private:
  const std::vector<Member>& m_calls;
  std::vector<Part> m_parts;
};

// How the host fails: the kth call alone, or (times 0) every call from the kth on, as when the
// user starts editing a cell in the middle of an import.
struct FaultMode {
  HRESULT hr;
  uint64_t times;
};
const FaultMode kModes[] = {{E_FAIL, 1}, {VBA_E_IGNORE, 1}, {VBA_E_IGNORE, 0}};

const SweepCase kCases[] = {
    {"the whole sheet", &RichBook, {{u"TableObjOpt", 1}, {u"ImportObj", 0x17F}}},
    {"two areas of a selection, its defined name asked for", &SmallBook, {{u"UseRangeName", 1}}, true, "C2,A1:B2"},
};

TEST(ImportFaultSweep, EveryHostCallFailing) {
  const auto started = std::chrono::steady_clock::now();
  const fs::path dir = IsolatedEnvironment::Root() / "out";
  const fs::path dxf = dir / "sweep.dxf";
  const std::string oldDrawing = "an earlier drawing\n";
  // The pictures go to a folder of their own, where earlier pictures of the same names lie.
  const fs::path pictures = IsolatedEnvironment::Root() / "sweep-pictures";
  SetTextOption(u"PicturesFolder", Utf8ToUtf16(pictures.string()).c_str());
  size_t total = 0;
  for (const SweepCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [option, value] : c.options) SetOption(option, value);
    fs::create_directories(dir);

    // The clean run: what a complete drawing holds, and the calls to fail.
    std::vector<Member> calls;
    const RunResult clean = Convert(c, dxf, [&](qg::host::ExcelHost& host) { host.RecordCalls(&calls); });
    ASSERT_EQ(clean.out.exitCode, 0) << clean.out.error;
    ASSERT_TRUE(clean.out.drawing && clean.out.drawing->result.ok);
    const auto& stats = clean.out.drawing->result.stats;
    ASSERT_GE(stats.tables, 1u);
    ASSERT_GE(stats.shapes, 1u);
    ASSERT_TRUE(clean.boxes.empty());
    ASSERT_EQ(clean.windowsShown, 1u) << "the progress window";
    ASSERT_EQ(clean.windowsClosed, 1u);
    ASSERT_EQ(clean.screenUpdatingLog, (std::vector<bool>{false, true}));
    EXPECT_EQ(clean.zoom, kZoom);
    const Rules rules(calls);
    std::map<std::string, std::string> oldPictures = Contents(pictures);
    for (auto& [name, bytes] : oldPictures) bytes = "an earlier picture\n";
    if (c.book == &RichBook) {
      ASSERT_FALSE(oldPictures.empty()) << "the picture of the clean run";
    }
    for (Part p : {Part::Connection, Part::Choice, Part::Names, Part::Table, Part::ShapeReader, Part::ShapeLoop,
                   Part::ZoomRestore, Part::End})
      ASSERT_TRUE(rules.Reaches(p)) << int(p);
    if (c.selection) {
      ASSERT_TRUE(rules.Reaches(Part::Area));
    }
    total += calls.size();

    size_t counts[3] = {};
    for (const FaultMode& mode : kModes) {
      const HRESULT hr = mode.hr;
      const bool fromThenOn = mode.times == 0;
      for (size_t k = 1; k <= calls.size(); ++k) {
        const Outcome expected = fromThenOn ? rules.OfRefusalFrom(k - 1) : rules.Of(k - 1, hr);
        SCOPED_TRACE(::testing::Message() << "hr 0x" << std::hex << unsigned(hr) << std::dec
                                          << (fromThenOn ? ", every call from " : ", call ") << k << " ("
                                          << Name(calls[k - 1]) << ") " << Describe(expected));
        ++counts[int(expected)];
        fs::remove_all(dir);
        fs::create_directories(dir);
        { std::ofstream(dxf, std::ios::binary) << oldDrawing; }
        fs::remove_all(pictures);
        fs::create_directories(pictures);
        for (const auto& [name, bytes] : oldPictures) std::ofstream(pictures / name, std::ios::binary) << bytes;

        std::vector<Member> seen;
        const RunResult run = Convert(c, dxf, [&](qg::host::ExcelHost& host) {
          host.RecordCalls(&seen);
          host.FailOnCall(k, hr, mode.times);
        });
        ASSERT_GE(seen.size(), k);
        ASSERT_TRUE(std::equal(calls.begin(), calls.begin() + k, seen.begin()))
            << "the calls up to the failure are those of the clean run";
        // Every call from the kth on failed, or the kth alone.
        ASSERT_EQ(run.injected, fromThenOn ? seen.size() - k + 1 : 1u);
        ASSERT_EQ(run.failed, fromThenOn ? seen.back() : calls[k - 1]);

        EXPECT_EQ(run.screenUpdating, rules.RestoresScreen(k - 1, fromThenOn)) << "screen updating back on";
        EXPECT_EQ(run.zoom, rules.RestoresZoom(k - 1, fromThenOn) ? kZoom : 100) << "zoom back";
        EXPECT_EQ(run.windowsShown, run.windowsClosed) << "a progress window is left";

        const auto& out = run.out;
        if (expected == Outcome::Fails) {
          EXPECT_NE(out.exitCode, 0);
          EXPECT_FALSE(out.drawing) << "IMPORT_DONE was sent";
          EXPECT_TRUE(ReadAll(dxf) == oldDrawing) << "the earlier drawing was touched";
          EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a file was left";
          EXPECT_TRUE(Contents(pictures) == oldPictures) << "the earlier pictures were touched";
          // When Excel stops taking calls while a reader that drops errors runs, the cell's record
          // still goes, without what that reader would have added; the import ends at the next call.
          EXPECT_TRUE(IsPrefix(run.messages, clean.messages, fromThenOn))
              << "the companion got other than the clean run's messages up to the failure";
          EXPECT_TRUE(std::none_of(run.messages.begin(), run.messages.end(), IsImportDone));
          if (calls[k - 1] == Member::Application_Version) {
            // Only a failed connection keeps the import from starting: the add-in made no link
            // window (and, its version unknown, gave Excel no ribbon to press).
            EXPECT_EQ(out.error, "the add-in did not open its link window");
            EXPECT_EQ(run.screenUpdatingLog, std::vector<bool>{});
          } else if (hr == VBA_E_IGNORE) {
            EXPECT_TRUE(run.boxes.empty()) << "Excel refusing calls ends the import without a message";
          } else {
            // The message names the step that failed: a nonzero number after the description.
            ASSERT_EQ(run.boxes.size(), 1u) << "the error's message";
            const std::string box = Utf16ToUtf8(std::u16string(run.boxes[0])) + ",";
            EXPECT_TRUE(std::regex_search(box, std::regex(", [1-9][0-9]*, -?[0-9]+, [0-9]+, [0-9]+,$")) ||
                        box.rfind("Invalid ", 0) == 0)
                << box;
          }
          continue;
        }
        EXPECT_EQ(out.exitCode, 0) << out.error;
        if (!out.drawing || !out.drawing->result.ok) {
          ADD_FAILURE() << "no drawing: " << (out.drawing ? out.drawing->result.error : "no IMPORT_DONE");
          continue;
        }
        EXPECT_TRUE(ReadAll(dxf) != oldDrawing) << "the drawing was not written";
        const auto& s = out.drawing->result.stats;
        EXPECT_EQ(s.tables, stats.tables);
        EXPECT_EQ(s.incompleteTables, 0u);
        if (expected == Outcome::Completes) {
          EXPECT_EQ(s.shapes, stats.shapes);
          EXPECT_TRUE(run.boxes.empty());
          // A dropped failure changes the one record being read when it happened, and no other.
          ASSERT_EQ(run.messages.size(), clean.messages.size());
          const std::vector<size_t> differing = Differing(clean.messages, run.messages);
          EXPECT_LE(differing.size(), 1u);
          for (size_t i : differing) {
            EXPECT_TRUE(IsRecord(run.messages[i])) << "message " << i;
            EXPECT_TRUE(TextFieldsEndCleanly(run.messages[i].bytes)) << "message " << i;
          }
        } else {
          EXPECT_LE(s.shapes, stats.shapes);
          EXPECT_TRUE(IsWithoutOneShape(clean.messages, run.messages))
              << "the companion got other than the clean run's messages without the failing shape";
          EXPECT_EQ(run.boxes.size(), 1u);
          for (const CString& box : run.boxes)
            EXPECT_EQ(std::u16string(box).rfind(u"Quillgrid - AutoShapes Error: ", 0), 0u)
                << Utf16ToUtf8(std::u16string(box));
        }
      }
    }
    // Every kind of outcome occurs, so none of the branches above went untried.
    EXPECT_GT(counts[int(Outcome::Fails)], 0u);
    EXPECT_GT(counts[int(Outcome::Completes)], 0u);
    EXPECT_GT(counts[int(Outcome::DropsTheShape)], 0u);
    for (const auto& [option, value] : c.options) SetOption(option, -1);
  }
  SetTextOption(u"PicturesFolder", nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("calls", int(total));
  RecordProperty("milliseconds", int(seconds * 1000));
}

}  // namespace
