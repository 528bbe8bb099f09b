#include "host/xlsx/internal/sheet_data.h"

#include <bit>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/formula_shift.h"
#include "host/xlsx/internal/text.h"

namespace qg::xlsx::detail {

using namespace model;

std::u16string WithEquals(std::string_view f) {
  std::u16string out = u"=";
  AppendUtf16(out, f);
  return out;
}

namespace {

// "AB12" -> (12, 28); false when malformed.
bool ParseA1(std::string_view s, int32_t& row, int32_t& col) {
  size_t i = 0;
  int32_t c = 0;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
    c = c * 26 + ((s[i] | 0x20) - 'a' + 1);
    if (c > kMaxColumns) return false;
    ++i;
  }
  if (i == 0) return false;
  int64_t r = 0;
  size_t d = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    r = r * 10 + (s[i] - '0');
    if (r > kMaxRows) return false;
    ++i;
  }
  if (i == d || i != s.size() || r < 1) return false;
  row = int32_t(r);
  col = c;
  return true;
}

// An ISO 8601 date-time ("2024-03-01T12:00:00") as a serial number of the workbook's system.
std::optional<double> IsoDateToSerial(std::string_view s, bool date1904) {
  int y, mo, d, h = 0, mi = 0;
  double sec = 0;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto num = [&](size_t a, size_t n) { return int(IntOr(s.substr(a, n), -1, 0, 9999)); };
  y = num(0, 4), mo = num(5, 2), d = num(8, 2);
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  if (s.size() >= 16 && (s[10] == 'T' || s[10] == ' ')) {
    h = num(11, 2), mi = num(14, 2);
    if (s.size() >= 19) sec = DoubleOr(s.substr(17, s.find_first_of("Z+-", 17) == std::string_view::npos ? std::string_view::npos : s.find_first_of("Z+-", 17) - 17), 0);
  }
  int64_t days = base::DaysFromCivil(y, unsigned(mo), unsigned(d)) - base::DaysFromCivil(1899, 12, 30);
  if (date1904) days -= 1462;
  double serial = double(days) + (h * 3600 + mi * 60 + sec) / 86400.0;
  // The 1900 system counts the fictitious 1900-02-29, so serials before March 1900 are one less.
  if (!date1904 && serial < 61) serial -= 1;
  return serial;
}

// pugixml keeps a text up to its first NUL; the trees of the small parts show texts that way.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// An element of the main (or no) namespace, as the trees of the small parts name it.
bool Plain(const XmlReader& r, std::string_view local) { return *CanonicalPrefix(r.ns()) == 0 && r.name() == local; }

// After a Start event: calls onChild() at the start tag of each element directly inside the
// element, up to and including its end tag. onChild may read its child through or leave it to
// be passed over. `eofMessage` is the error when the part ends first.
template <class F>
void ForEachChild(XmlReader& r, const char* eofMessage, F&& onChild) {
  const size_t depth = r.depth();
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) r.Fail(eofMessage);
    if (e == XmlReader::Event::End && r.depth() < depth) return;
    if (e == XmlReader::Event::Start && r.depth() == depth + 1) onChild();
  }
}

// After a Start event: the first text directly inside the element (as a tree's child value
// gives it), which is consumed.
void FirstText(XmlReader& r, std::string& out) {
  out.clear();
  bool got = false;
  size_t d = r.depth();
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) r.Fail("unexpected end of the part");
    if (e == XmlReader::Event::End && r.depth() < d) return;
    if (e == XmlReader::Event::Text && !got && r.depth() == d) {
      out.assign(UpToNul(r.text()));
      got = true;
    }
  }
}

// Cuts a cell's text to the length a cell holds (never inside a surrogate pair). A longer text
// would be kept whole for every reader of it, who shows at most the first few thousand units.
void CutToCellText(std::u16string& text) {
  if (text.size() <= kMaxCellTextUnits) return;
  size_t n = kMaxCellTextUnits;
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text.resize(n);
}

// The runs of a rich text (an inline string or a shared string item) and their fonts, in the
// order the fonts are added to the styles.
struct RichText {
  std::vector<Font> fonts;
  std::vector<TextRun> runs;  // run.font: index into fonts, or -1
};

// After the Start event of a rich text element (<is>, <si>): its text (with the package's
// _xHHHH_ escapes undone) into text, its runs and their fonts into rich; consumed up to its
// end. True when the element has runs (a rich string, even with none kept). Throws when the
// text grows beyond the limit (part "", as the element is read through first).
bool ReadRichText(const Context& ctx, XmlReader& r, std::u16string& text, RichText& rich, std::string& scratch) {
  text.clear();
  bool isRich = false, tooLong = false;
  // Text past a cell's length is read through but not kept.
  auto append = [&] {
    if (tooLong || text.size() >= kMaxCellTextUnits) return;
    AppendXstring(text, scratch);
    CutToCellText(text);
  };
  ForEachChild(r, "unexpected end of the part", [&] {
    if (Plain(r, "t")) {
      FirstText(r, scratch);
      append();
    } else if (Plain(r, "r")) {
      uint32_t start = uint32_t(text.size());
      bool hasFont = false;
      ForEachChild(r, "unexpected end of the part", [&] {
        if (Plain(r, "t")) {
          FirstText(r, scratch);
          append();
        } else if (Plain(r, "rPr") && !hasFont) {
          pugi::xml_document doc;
          ReadSubtree(r, doc);
          rich.fonts.push_back(FontOf(ctx, doc.first_child(), ctx.defaultFont));
          hasFont = true;
        } else {
          r.Skip();
        }
      });
      TextRun run;
      run.start = start;
      run.length = uint32_t(text.size() - start);
      run.font = hasFont ? int32_t(rich.fonts.size() - 1) : -1;
      isRich = true;
      if (run.length) rich.runs.push_back(run);
    } else {
      r.Skip();
    }
    if (text.size() > ctx.limits.maxTextBytes) tooLong = true;
  });
  if (tooLong) throw LoadError("", "a string is longer than the limit");
  return isRich;
}

// A text ReadRichText read, into the pool: plain, or with its runs (whose fonts go to the
// styles).
StringPool::Id AddText(Context& ctx, bool isRich, std::u16string_view text, RichText& rich) {
  if (!isRich) return ctx.wb.strings.Add(text);
  std::vector<uint32_t> fontIds;
  fontIds.reserve(rich.fonts.size());
  for (const Font& f : rich.fonts) fontIds.push_back(ctx.wb.styles.AddFont(f));
  for (TextRun& r : rich.runs)
    if (r.font >= 0) r.font = int32_t(fontIds[size_t(r.font)]);
  return ctx.wb.strings.AddRich(text, std::move(rich.runs));
}

// Reads the children of <sheetData> into the sheet. Texts enter the pool in document order;
// cells are stored a row at a time, with their formulas after them.
class RowsParser {
 public:
  RowsParser(Context& ctx, XmlReader& r, Worksheet& ws)
      : ctx_(ctx), r_(r), ws_(ws), styleCount_(uint32_t(ctx.wb.styles.formats.size())) {}

  // Reads up to the end tag of <sheetData> (the current Start event).
  void Run() {
    const size_t dataDepth = r_.depth();
    for (;;) {
      auto e = r_.Next();
      if (e == XmlReader::Event::Eof) r_.Fail("unexpected end of the part inside <sheetData>");
      if (e == XmlReader::Event::End && r_.depth() < dataDepth) break;
      if (e != XmlReader::Event::Start) continue;
      if (r_.name() == "row" && r_.depth() == dataDepth + 1) {
        int64_t rr = IntOr(r_.Attr("r"), 0, 1, kMaxRows);
        row_ = rr ? int32_t(rr) : row_ + 1;
        if (row_ > kMaxRows) r_.Fail("more rows than a worksheet has");
        col_ = 0;
        Row();
        continue;
      }
      if (r_.name() == "c" && r_.depth() == dataDepth + 2) {
        ReadCell();
        continue;
      }
    }
    Flush();
  }

 private:
  struct SharedFormula {
    std::u16string text;  // with "="
    int32_t row = 0, col = 0;
  };
  struct PendingFormula {
    int32_t row, col;
    StringPool::Id id;
  };

  void Row() {
    bool f1 = false, f2 = false, f3 = false, f4 = false, f5 = false, f6 = false;
    std::string_view ht = r_.Attr("ht", Ns::None, &f1);
    std::string_view hidden = r_.Attr("hidden", Ns::None, &f2);
    std::string_view customFormat = r_.Attr("customFormat", Ns::None, &f3);
    std::string_view outline = r_.Attr("outlineLevel", Ns::None, &f4);
    std::string_view collapsed = r_.Attr("collapsed", Ns::None, &f5);
    std::string_view customHeight = r_.Attr("customHeight", Ns::None, &f6);
    if (!(f1 || f2 || f3 || f4 || f5 || f6)) return;
    RowInfo info;
    if (auto h = ParseDouble(ht); h && *h >= 0 && *h <= 409.5) info.height = *h;
    info.customHeight = BoolOr(customHeight, false);
    info.hidden = BoolOr(hidden, false);
    info.collapsed = BoolOr(collapsed, false);
    info.outlineLevel = uint8_t(IntOr(outline, 0, 0, 7));
    if (BoolOr(customFormat, false))
      info.style = int32_t(IntOr(r_.Attr("s"), 0, 0, int64_t(styleCount_) - 1));
    Flush();
    ws_.SetRowInfo(row_, info);
  }

  [[noreturn]] void CellFail(int32_t row, int32_t col, const std::string& what) {
    r_.Fail("cell " + FormatCellRef({row, col}) + ": " + what);
  }

  void ReadCell() {
    const int32_t row = row_;
    if (row == 0) r_.Fail("a cell outside a row");
    int32_t cr = 0, cc = 0;
    std::string_view ref = r_.Attr("r");
    if (!ref.empty()) {
      if (!ParseA1(ref, cr, cc)) r_.Fail("malformed cell reference '" + std::string(ref) + "'");
      if (cr != row) r_.Fail("cell " + std::string(ref) + " lies outside its row " + std::to_string(row));
    } else {
      cr = row;
      cc = col_ + 1;
      if (cc > kMaxColumns) r_.Fail("more cells in row " + std::to_string(row) + " than a worksheet has columns");
    }
    col_ = cc;
    uint32_t style = uint32_t(IntOr(r_.Attr("s"), 0, 0, INT32_MAX));
    if (style >= styleCount_) style = 0;
    std::string_view t = r_.Attr("t");
    char type = t.empty() ? 'n' : t == "s" ? 's' : t == "str" ? 'f' : t == "inlineStr" ? 'i' : t == "b" ? 'b' : t == "e" ? 'e' : t == "d" ? 'd' : 'n';

    value_.clear();
    bool hasValue = false;
    bool hasFormula = false;
    formula_.clear();
    fType_.clear();
    fRef_.clear();
    fSi_.clear();
    bool hasInline = false;
    StringPool::Id inlineId = 0;
    ForEachChild(r_, "unexpected end of the part inside a cell", [&] {
      if (r_.name() == "v") {
        r_.ReadTextInto(value_);
        hasValue = true;
      } else if (r_.name() == "f") {
        hasFormula = true;
        fType_ = r_.Attr("t");
        fRef_ = r_.Attr("ref");
        fSi_ = r_.Attr("si");
        r_.ReadTextInto(formula_);
      } else if (r_.name() == "is") {
        inlineId = ReadInline();
        hasInline = true;
      } else {
        r_.Skip();
      }
    });

    Worksheet::NewCell c;
    c.col = cc;
    c.style = style;
    switch (type) {
      case 's': {
        if (!hasValue) break;
        int64_t idx = IntOr(value_, -1, 0, INT32_MAX);
        if (idx < 0 || size_t(idx) >= ctx_.sharedStrings.size())
          CellFail(cr, cc, "refers to shared string " + value_ + ", but the table has " +
                               std::to_string(ctx_.sharedStrings.size()));
        c.type = CellType::String;
        c.payload = ctx_.sharedStrings[size_t(idx)];
        break;
      }
      case 'f':
        if (hasValue) {
          c.type = CellType::String;
          c.payload = AddXstring(value_);
        }
        break;
      case 'i':
        if (hasInline) {
          c.type = CellType::String;
          c.payload = inlineId;
        } else if (hasValue) {
          c.type = CellType::String;
          c.payload = AddXstring(value_);
        }
        break;
      case 'b':
        if (hasValue) {
          c.type = CellType::Boolean;
          c.payload = BoolOr(value_, false) ? 1 : 0;
        }
        break;
      case 'e':
        if (hasValue) {
          auto err = ParseErrorText(Utf8ToUtf16(value_));
          c.type = CellType::Error;
          c.payload = uint64_t(err ? *err : CellError::Value);
        }
        break;
      case 'd':
        if (hasValue) {
          if (auto s = IsoDateToSerial(value_, ctx_.wb.date1904)) {
            c.type = CellType::Number;
            c.payload = std::bit_cast<uint64_t>(*s);
          } else {
            c.type = CellType::String;
            c.payload = ctx_.wb.strings.Add(Utf8ToUtf16(value_));
          }
        }
        break;
      default:
        if (hasValue && !value_.empty()) {
          auto d = ParseDouble(value_);
          if (!d) CellFail(cr, cc, "the value '" + value_.substr(0, 40) + "' is not a number");
          c.type = CellType::Number;
          c.payload = std::bit_cast<uint64_t>(*d);
        }
        break;
    }
    if (cr != cellsRow_) {
      Flush();
      cellsRow_ = cr;
    }
    cells_.push_back(c);
    if (hasFormula) Formula(cr, cc);
  }

  StringPool::Id AddXstring(std::string_view utf8) {
    scratch16_.clear();
    AppendXstring(scratch16_, utf8);
    CutToCellText(scratch16_);
    return ctx_.wb.strings.Add(scratch16_);
  }

  void AddFormula(int32_t row, int32_t col, std::u16string_view text) {
    formulas_.push_back({row, col, ctx_.wb.strings.Add(text)});
  }

  void Formula(int32_t row, int32_t col) {
    if (fType_ == "shared") {
      int64_t id = IntOr(fSi_, -1, 0, INT32_MAX);
      if (id < 0) return;
      if (!formula_.empty()) {
        SharedFormula& sf = shared_[uint32_t(id)];
        sf.text = WithEquals(formula_);
        sf.row = row;
        sf.col = col;
        AddFormula(row, col, sf.text);
        return;
      }
      auto it = shared_.find(uint32_t(id));
      if (it == shared_.end()) return;  // a dependent without its master: keep the value only
      AddFormula(row, col, ShiftFormula(it->second.text, row - it->second.row, col - it->second.col));
      return;
    }
    if (formula_.empty() || fType_ == "dataTable") return;
    if (fType_ == "array") {
      auto area = ParseRangeRef(fRef_);
      if (area && area->top == row && area->left == col) {
        Flush();
        ws_.SetArrayFormula(*area, WithEquals(formula_));
        return;
      }
    }
    AddFormula(row, col, WithEquals(formula_));
  }

  // An inline string (<is>, the current event): its text and runs as one pool entry.
  StringPool::Id ReadInline() {
    RichText rich;
    const bool isRich = ReadRichText(ctx_, r_, scratch16_, rich, scratch8_);
    return AddText(ctx_, isRich, scratch16_, rich);
  }

  // Stores the cells and formulas gathered for one row (texts are in the pool already).
  void Flush() {
    if (!cells_.empty() && !ws_.AppendRowCells(cellsRow_, cells_.data(), cells_.size())) {
      // Not a fresh row (a row given twice, columns out of order): cell by cell.
      for (const Worksheet::NewCell& c : cells_) {
        ws_.SetStyle(cellsRow_, c.col, c.style);
        switch (c.type) {
          case CellType::Empty: break;
          case CellType::Number: ws_.SetNumber(cellsRow_, c.col, std::bit_cast<double>(c.payload)); break;
          case CellType::String: ws_.SetStringId(cellsRow_, c.col, StringPool::Id(c.payload)); break;
          case CellType::Boolean: ws_.SetBoolean(cellsRow_, c.col, c.payload != 0); break;
          case CellType::Error: ws_.SetError(cellsRow_, c.col, CellError(c.payload)); break;
        }
      }
    }
    cells_.clear();
    for (const PendingFormula& f : formulas_) ws_.SetFormulaId(f.row, f.col, f.id);
    formulas_.clear();
  }

  Context& ctx_;
  XmlReader& r_;
  Worksheet& ws_;
  const uint32_t styleCount_;
  int32_t row_ = 0;
  int32_t col_ = 0;
  std::string value_, formula_, fType_, fRef_, fSi_, scratch8_;
  std::u16string scratch16_;
  std::unordered_map<uint32_t, SharedFormula> shared_;
  int32_t cellsRow_ = 0;  // the row of cells_
  std::vector<Worksheet::NewCell> cells_;
  std::vector<PendingFormula> formulas_;
};

}  // namespace

void ReadSheetData(Context& ctx, Worksheet& ws, XmlReader& reader) { RowsParser(ctx, reader, ws).Run(); }

void ReadSharedStringTable(Context& ctx, const std::string& part) {
  PartReader pr = ctx.Open(part);
  XmlReader& r = *pr.xml;
  std::u16string text;
  std::string scratch;
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) break;
    if (e != XmlReader::Event::Start || r.ns() != Ns::Main) continue;
    if (r.name() == "sst") {
      if (auto n = ParseInt(r.Attr("uniqueCount")); n && *n > 0 && *n < 50'000'000)
        ctx.sharedStrings.reserve(size_t(*n));
      continue;
    }
    if (r.name() != "si") continue;
    // Every <si> counts, inside the table element at any depth or outside it.
    RichText rich;
    try {
      const bool isRich = ReadRichText(ctx, r, text, rich, scratch);
      ctx.sharedStrings.push_back(AddText(ctx, isRich, text, rich));
    } catch (LoadError& err) {
      err.set_part(r.part());
      throw;
    }
  }
}

}  // namespace qg::xlsx::detail
