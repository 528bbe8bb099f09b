#include "host/xlsx/internal/sheet_data.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/formula_shift.h"
#include "host/xlsx/internal/text.h"
#include "util/cores.h"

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

// Days from 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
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
  int64_t days = DaysFromCivil(y, unsigned(mo), unsigned(d)) - DaysFromCivil(1899, 12, 30);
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

// After the Start event of a rich text element (<is>, <si>): its text (with the package's
// _xHHHH_ escapes undone) into text, its runs and their fonts into rich; consumed up to its
// end. True when the element has runs (a rich string, even with none kept). Throws when the
// text grows beyond the limit (part "", as the element is read through first).
bool ReadRichText(const Context& ctx, XmlReader& r, std::u16string& text, RichText& rich, std::string& scratch) {
  text.clear();
  bool isRich = false, tooLong = false;
  ForEachChild(r, "unexpected end of the part", [&] {
    if (Plain(r, "t")) {
      FirstText(r, scratch);
      if (!tooLong) AppendXstring(text, scratch);
    } else if (Plain(r, "r")) {
      uint32_t start = uint32_t(text.size());
      bool hasFont = false;
      ForEachChild(r, "unexpected end of the part", [&] {
        if (Plain(r, "t")) {
          FirstText(r, scratch);
          if (!tooLong) AppendXstring(text, scratch);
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

// Keeps a text ReadRichText read: plain, as a text of the arena (its reference returned); with
// runs, as the next entry of ops.rich with its text in the arena (that entry's index returned).
template <class Ops>
uint64_t StoreText(Ops& ops, bool isRich, RichText& rich, std::u16string_view text) {
  if (!isRich) return ops.AddText(text);
  rich.text = ops.AddText(text);
  ops.rich.push_back(std::move(rich));
  return ops.rich.size() - 1;
}

// How a parse of children of the element being read ended.
enum class Stop {
  End,       // the element's end tag
  InputEnd,  // the input ended between two children
  Unsure,    // the input cannot be read without what came before it
};

// Parses the children of <sheetData> into operations. Only reads the context (the shared string
// table, the style count, the date system, the theme for run fonts), so that several parsers
// can run at once while the sheet is being filled.
class RowsParser {
 public:
  // row: the row before the first one read (rowKnown false: unknown until a row states its
  // number).
  RowsParser(const Context& ctx, XmlReader& r, SheetOps& out, int32_t row, bool rowKnown)
      : ctx_(ctx), r_(r), out_(out), styleCount_(uint32_t(ctx.wb.styles.formats.size())),
        row_(row), rowKnown_(rowKnown) {}

  // Reads up to the end tag of <sheetData> (open at depth dataDepth; End), or with
  // stopAtInputEnd until the input ends between two children of it (InputEnd: baseOpen open
  // elements). Unsure: the input cannot be read without the rows before it. With flushTo the
  // operations are applied between rows as they pile up.
  Stop Run(size_t dataDepth, size_t baseOpen, bool stopAtInputEnd, SheetOpsApplier* flushTo) {
    for (;;) {
      if (stopAtInputEnd && r_.openElements() == baseOpen && r_.AtEndOfInput()) return Stop::InputEnd;
      auto e = r_.Next();
      if (e == XmlReader::Event::Eof) r_.Fail("unexpected end of the part inside <sheetData>");
      if (e == XmlReader::Event::End && r_.depth() < dataDepth) return Stop::End;
      if (e != XmlReader::Event::Start) continue;
      if (r_.name() == "row" && r_.depth() == dataDepth + 1) {
        if (flushTo && out_.ops.size() >= kFlushOps) {
          flushTo->Apply(out_);
          out_.Clear();
        }
        int64_t rr = IntOr(r_.Attr("r"), 0, 1, kMaxRows);
        if (!rr && !rowKnown_) return Stop::Unsure;
        row_ = rr ? int32_t(rr) : row_ + 1;
        rowKnown_ = true;
        if (row_ > kMaxRows) r_.Fail("more rows than a worksheet has");
        col_ = 0;
        Row();
        continue;
      }
      if (r_.name() == "c" && r_.depth() == dataDepth + 2) {
        if (!rowKnown_) return Stop::Unsure;
        ReadCell();
        continue;
      }
    }
  }

  int32_t row() const { return row_; }
  bool rowKnown() const { return rowKnown_; }

 private:
  static constexpr size_t kFlushOps = 8192;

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
    SheetOps::Op op{SheetOps::Kind::RowInfo};
    op.row = row_;
    op.aux = uint32_t(out_.rowInfos.size());
    out_.rowInfos.push_back(info);
    out_.ops.push_back(op);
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
        ReadInline();
        hasInline = true;
      } else {
        r_.Skip();
      }
    });

    SheetOps::Op op{SheetOps::Kind::Cell};
    op.row = cr;
    op.col = cc;
    op.aux = style;
    SheetOps::Value v = SheetOps::Value::None;
    switch (type) {
      case 's': {
        if (!hasValue) break;
        int64_t idx = IntOr(value_, -1, 0, INT32_MAX);
        if (idx < 0 || size_t(idx) >= ctx_.sharedStrings.size())
          CellFail(cr, cc, "refers to shared string " + value_ + ", but the table has " +
                               std::to_string(ctx_.sharedStrings.size()));
        v = SheetOps::Value::StringId;
        op.payload = ctx_.sharedStrings[size_t(idx)];
        break;
      }
      case 'f':
        if (hasValue) {
          v = SheetOps::Value::Text;
          op.payload = AddXstring(value_);
        }
        break;
      case 'i':
        if (hasInline) {
          v = SheetOps::Value::Inline;
        } else if (hasValue) {
          v = SheetOps::Value::Text;
          op.payload = AddXstring(value_);
        }
        break;
      case 'b':
        if (hasValue) {
          v = SheetOps::Value::Boolean;
          op.payload = BoolOr(value_, false) ? 1 : 0;
        }
        break;
      case 'e':
        if (hasValue) {
          auto err = ParseErrorText(Utf8ToUtf16(value_));
          v = SheetOps::Value::Error;
          op.payload = uint64_t(err ? *err : CellError::Value);
        }
        break;
      case 'd':
        if (hasValue) {
          if (auto s = IsoDateToSerial(value_, ctx_.wb.date1904)) {
            v = SheetOps::Value::Number;
            op.payload = std::bit_cast<uint64_t>(*s);
          } else {
            v = SheetOps::Value::Text;
            op.payload = out_.AddText(Utf8ToUtf16(value_));
          }
        }
        break;
      default:
        if (hasValue && !value_.empty()) {
          auto d = ParseDouble(value_);
          if (!d) CellFail(cr, cc, "the value '" + value_.substr(0, 40) + "' is not a number");
          v = SheetOps::Value::Number;
          op.payload = std::bit_cast<uint64_t>(*d);
        }
        break;
    }
    op.sub = uint8_t(v);
    out_.ops.push_back(op);
    if (hasFormula) Formula(cr, cc);
  }

  uint64_t AddXstring(std::string_view utf8) {
    scratch16_.clear();
    AppendXstring(scratch16_, utf8);
    return out_.AddText(scratch16_);
  }

  void PushFormula(SheetOps::Form form, int32_t row, int32_t col, uint32_t aux, std::u16string_view text) {
    SheetOps::Op op{SheetOps::Kind::Formula};
    op.sub = uint8_t(form);
    op.row = row;
    op.col = col;
    op.aux = aux;
    op.payload = out_.AddText(text);
    out_.ops.push_back(op);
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
        PushFormula(SheetOps::Form::SharedMaster, row, col, uint32_t(id), sf.text);
        return;
      }
      auto it = shared_.find(uint32_t(id));
      if (it == shared_.end()) {
        // The master lies in an earlier stretch, or nowhere (the cell then keeps its value only).
        PushFormula(SheetOps::Form::SharedPending, row, col, uint32_t(id), u"");
        return;
      }
      PushFormula(SheetOps::Form::SharedShifted, row, col, 0,
                  ShiftFormula(it->second.text, row - it->second.row, col - it->second.col));
      return;
    }
    if (formula_.empty() || fType_ == "dataTable") return;
    if (fType_ == "array") {
      auto area = ParseRangeRef(fRef_);
      if (area && area->top == row && area->left == col) {
        out_.areas.push_back(*area);
        PushFormula(SheetOps::Form::Array, row, col, uint32_t(out_.areas.size() - 1), WithEquals(formula_));
        return;
      }
    }
    PushFormula(SheetOps::Form::Plain, row, col, 0, WithEquals(formula_));
  }

  // An inline string (<is>, the current event): its text and runs as one pool entry.
  void ReadInline() {
    RichText rich;
    const bool isRich = ReadRichText(ctx_, r_, scratch16_, rich, scratch8_);
    SheetOps::Op op{isRich ? SheetOps::Kind::Rich : SheetOps::Kind::Plain};
    const uint64_t at = StoreText(out_, isRich, rich, scratch16_);
    if (isRich) op.aux = uint32_t(at);
    else op.payload = at;
    out_.ops.push_back(op);
  }

  struct SharedFormula {
    std::u16string text;  // with "="
    int32_t row = 0, col = 0;
  };

  const Context& ctx_;
  XmlReader& r_;
  SheetOps& out_;
  const uint32_t styleCount_;
  int32_t row_ = 0;
  bool rowKnown_ = true;
  int32_t col_ = 0;
  std::string value_, formula_, fType_, fRef_, fSi_, scratch8_;
  std::u16string scratch16_;
  std::unordered_map<uint32_t, SharedFormula> shared_;
};

// The children of <sheetData>: rows, cut before <row>; a stretch needs the row before it when
// its first row states no number.
struct RowsJob {
  using Ops = SheetOps;
  using Applier = SheetOpsApplier;
  static constexpr std::string_view kChild = "row";
  struct Carry {
    int32_t row = 0;
    bool known = true;
  };
  static Carry Unknown() { return {0, false}; }
  static Stop Parse(const Context& ctx, XmlReader& r, Ops& ops, Carry& carry, size_t dataDepth, size_t baseOpen,
                    bool stopAtInputEnd, Applier* flushTo) {
    RowsParser p(ctx, r, ops, carry.row, carry.known);
    Stop stop = p.Run(dataDepth, baseOpen, stopAtInputEnd, flushTo);
    carry = {p.row(), p.rowKnown()};
    return stop;
  }
};

// The children of <sst>: string items, cut before <si>; every <si> in it counts, at any depth.
struct StringsJob {
  using Ops = StringOps;
  using Applier = StringOpsApplier;
  static constexpr std::string_view kChild = "si";
  struct Carry {
    bool known = true;
  };
  static Carry Unknown() { return {}; }

  // After the Start event of a <si>: the item, consumed.
  static void ReadItem(const Context& ctx, XmlReader& r, Ops& ops) {
    thread_local std::u16string text;
    thread_local std::string scratch;
    RichText rich;
    try {
      const bool isRich = ReadRichText(ctx, r, text, rich, scratch);
      StringOps::Item item;
      const uint64_t at = StoreText(ops, isRich, rich, text);
      if (isRich) item.rich = int32_t(at);
      else item.text = at;
      ops.items.push_back(item);
    } catch (LoadError& err) {
      err.set_part(r.part());
      throw;
    }
  }

  static Stop Parse(const Context& ctx, XmlReader& r, Ops& ops, Carry&, size_t dataDepth, size_t baseOpen,
                    bool stopAtInputEnd, Applier* flushTo) {
    for (;;) {
      if (stopAtInputEnd && r.openElements() == baseOpen && r.AtEndOfInput()) return Stop::InputEnd;
      auto e = r.Next();
      if (e == XmlReader::Event::Eof) return Stop::End;  // not reached: the open <sst> fails first
      if (e == XmlReader::Event::End && r.depth() < dataDepth) return Stop::End;
      if (e != XmlReader::Event::Start || r.ns() != Ns::Main || r.name() != "si") continue;
      if (flushTo && ops.items.size() >= 4096) {
        flushTo->Apply(ops);
        ops.Clear();
      }
      ReadItem(ctx, r, ops);
    }
  }
};

// --- reading on several threads ------------------------------------------------------------------

// A stretch of the part's bytes between two cuts.
struct StretchInput {
  std::string bytes;
  uint64_t offset = 0;  // of bytes[0] in the part
  enum class End : uint8_t {
    Cut,     // a cut before a start tag; the next stretch follows
    Eof,     // the part ends here
    Failed,  // reading the part failed here (streamError / streamOther)
  } end = End::Cut;
  std::optional<LoadError> streamError;
  std::exception_ptr streamOther;

  [[noreturn]] void ThrowStreamFailure() const {
    if (streamError) throw LoadError(*streamError);
    std::rethrow_exception(streamOther);
  }
};

// A stretch and what parsing it gave.
template <class Job>
struct Stretch : StretchInput {
  enum class Outcome : uint8_t {
    Clean,     // parsed up to its end, which lies between two children of the element
    SheetEnd,  // parsed up to the element's end tag
    Failed,    // an error the one-pass reading gives as well (error / other)
    Unsure,    // cannot be parsed on its own
  } outcome = Outcome::Unsure;
  bool done = false;
  typename Job::Ops ops;
  std::optional<LoadError> error;  // lines counted from the stretch's start
  std::exception_ptr other;
  typename Job::Carry carry;  // what the stretch after it starts from
  uint64_t endOffset = 0;  // SheetEnd: just after the end tag
  int endLines = 0;        // newlines before it within the stretch
  std::optional<XmlReader::State> endState;  // the open elements there
  int newlines = 0;
};

// The size of the next piece a source hands to a reader at part offset `at`: pieces end where a
// reader of the whole part would have refilled its buffer, so that limits on texts and tags
// trip at the same places.
size_t PieceAt(uint64_t at, size_t wanted, size_t available) {
  size_t toBoundary = XmlReader::kFillBytes - size_t(at % XmlReader::kFillBytes);
  return std::min({wanted, available, toBoundary});
}

// Workbook parts have few newlines: memchr skips between them.
int CountNewlines(std::string_view s) {
  int n = 0;
  for (const char *p = s.data(), *e = s.data() + s.size(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)))); ++p)
    ++n;
  return n;
}

inline bool IsNameStart(char c) {
  return c != '/' && c != '!' && c != '?' && c != '>' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '<';
}
inline bool EndsName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/'; }

// What comes after the last stretch a reader was given: the rest of the bytes already read,
// then the zip stream (or the end, or the failure, that stopped reading it).
struct Tail {
  std::string bytes;
  size_t pos = 0;
  uint64_t offset = 0;  // of bytes[0]
  ZipStream* stream = nullptr;
  const StretchInput* last = nullptr;  // the stretch whose Eof or Failed ends the tail, if any
  std::shared_ptr<void> keep;  // holds `last`

  size_t Read(char* out, size_t n) {
    if (pos < bytes.size()) {
      size_t piece = PieceAt(offset + pos, n, bytes.size() - pos);
      std::memcpy(out, bytes.data() + pos, piece);
      pos += piece;
      if (pos == bytes.size()) {
        bytes.clear();
        bytes.shrink_to_fit();
        pos = 0;
      }
      return piece;
    }
    if (last && last->end == StretchInput::End::Failed) last->ThrowStreamFailure();
    if (last) return 0;
    return stream->Read(out, n);
  }
};

// Reads the children of the element just started in `main` (<sheetData>, <sst>) in stretches
// on several threads: one thread unzips the part and cuts it before the children's start
// tags, the parsing threads parse the stretches, and the calling thread applies what they
// give in order.
template <class Job>
class Parallel {
  using Stretch = detail::Stretch<Job>;

 public:
  Parallel(Context& ctx, XmlReader& main, ZipStream& stream, unsigned threads, size_t stretchBytes)
      : ctx_(ctx), main_(main), stream_(stream), part_(main.part()), state_(main.Snapshot()),
        dataDepth_(main.depth()), baseOpen_(main.openElements()), baseLines_(main.LinesBefore()),
        startOffset_(main.Offset()), threads_(threads), stretchBytes_(stretchBytes),
        maxInFlight_(std::max<size_t>(4 * threads, 16)),
        stretches_(std::make_shared<std::vector<std::unique_ptr<Stretch>>>()) {}

  ~Parallel() { StopAll(); }

  // Returns with *reader just after the element's end tag: the main reader, or one in owned.
  void Run(XmlReader*& reader, std::unique_ptr<XmlReader>& owned, typename Job::Applier& applier) {
    prefix_ = main_.TakeBuffered();
    try {
      producer_ = std::thread([this] { Produce(std::move(prefix_)); });
    } catch (const std::system_error&) {
      // No thread to be had: the main reader gets its bytes back and reads in one pass.
      auto tail = std::make_shared<Tail>();
      tail->bytes = std::move(prefix_);
      tail->offset = startOffset_;
      tail->stream = &stream_;
      main_.Resume([tail](char* out, size_t n) { return tail->Read(out, n); }, startOffset_, baseLines_);
      typename Job::Ops ops;
      typename Job::Carry start;
      Job::Parse(ctx_, main_, ops, start, dataDepth_, baseOpen_, false, &applier);
      applier.Apply(ops);
      reader = &main_;
      return;
    }
    for (unsigned i = 0; i < threads_; ++i) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer parsing threads
      }
    }

    int lines = baseLines_;
    typename Job::Carry carry;  // what the stretch at hand starts from
    if (workers_.empty()) {
      Fallback(0, carry, lines, applier, reader, owned);
      return;
    }
    for (size_t k = 0;;) {
      Stretch* s = &WaitParsed(k);
      size_t next = k + 1;  // the stretch after the ones s stands for
      std::unique_ptr<Stretch> joined;
      if (s->outcome == Stretch::Outcome::Unsure) {
        joined = Reread(k, carry, next);
        if (!joined) {
          Fallback(k, carry, lines, applier, reader, owned);
          return;
        }
        s = joined.get();
      }
      switch (s->outcome) {
        case Stretch::Outcome::Clean:
          applier.Apply(s->ops);
          Count();
          lines += s->newlines;
          if (s->carry.known) carry = s->carry;
          if (s->end != StretchInput::End::Cut) {
            // The part ends inside the element: the main reader tells so.
            Resume(k, s->offset + s->bytes.size(), lines, nullptr);
            reader = &main_;
            return;
          }
          for (; k < next; ++k) Release(k);
          break;
        case Stretch::Outcome::SheetEnd:
          applier.Apply(s->ops);
          Count();
          Resume(k, s->endOffset, lines + s->endLines, &*s->endState);
          reader = &main_;
          return;
        case Stretch::Outcome::Failed:
          applier.Apply(s->ops);
          if (s->error) throw s->error->MovedDown(lines);
          std::rethrow_exception(s->other);
        case Stretch::Outcome::Unsure:
          return;  // not reached: Reread gives no unsure stretch
      }
    }
  }

 private:
  void Count() {
    if (!ctx_.tuning.counts) return;
    ++ctx_.tuning.counts->stretches;
    if (Job::kChild == "si") ++ctx_.tuning.counts->tableStretches;
  }

  // --- the thread that unzips and cuts ---

  // How the first child of the element is named: "<row" or "<x:row" when it is the child the
  // stretches are cut before. Empty while unknown (give up on finding one in `giveUp`).
  static std::string RowTag(const std::string& buf, bool& giveUp) {
    size_t i = 0;
    for (;;) {
      i = buf.find('<', i);
      if (i == std::string::npos || i + 1 >= buf.size()) return {};
      if (IsNameStart(buf[i + 1])) break;
      ++i;
    }
    size_t j = i + 1;
    while (j < buf.size() && !EndsName(buf[j]) && buf[j] != '<' && buf[j] != '"' && buf[j] != '\'' && buf[j] != '=') ++j;
    if (j >= buf.size()) return {};
    std::string_view qname(buf.data() + i + 1, j - i - 1);
    std::string_view local = qname.substr(qname.find(':') == std::string_view::npos ? 0 : qname.find(':') + 1);
    if (local == Job::kChild && (local.size() == qname.size() || local.size() + 1 < qname.size()))
      return "<" + std::string(qname);
    giveUp = true;
    return {};
  }

  // The next place at or after `from` to cut buf before a start tag; npos when none yet
  // (searched: where to look again once more bytes came).
  size_t FindCut(const std::string& buf, size_t from, const std::string& rowTag, size_t& searched) const {
    if (!rowTag.empty()) {
      for (size_t p = from;;) {
        p = buf.find(rowTag, p);
        if (p == std::string::npos) {
          searched = buf.size() >= rowTag.size() ? buf.size() - rowTag.size() + 1 : 0;
          break;
        }
        if (p + rowTag.size() >= buf.size()) {
          searched = p;
          break;
        }
        if (EndsName(buf[p + rowTag.size()])) return p;
        ++p;
      }
    }
    // No row start tag for long: cut before any start tag, so that memory stays bounded.
    if (buf.size() > std::max<size_t>(8 * stretchBytes_, 256 * 1024)) {
      for (size_t p = from;;) {
        p = buf.find('<', p);
        if (p == std::string::npos || p + 1 >= buf.size()) break;
        if (IsNameStart(buf[p + 1])) return p;
        ++p;
      }
    }
    return std::string::npos;
  }

  // The least size of the stretch starting at `offset`: smaller towards the part's end, so
  // that the last stretches (whose parsing nothing overlaps) are short.
  size_t TargetSize(uint64_t offset) const {
    uint64_t size = stream_.size();
    if (offset >= size) return stretchBytes_;
    uint64_t share = (size - offset) / (2 * threads_);
    return size_t(std::clamp<uint64_t>(share, std::min<size_t>(stretchBytes_, 16 * 1024), stretchBytes_));
  }

  void Emit(std::string& buf, uint64_t& offset, size_t n, StretchInput::End end, const std::optional<LoadError>& error = {},
            std::exception_ptr other = nullptr) {
    auto s = std::make_unique<Stretch>();
    // The stretch takes the buffer; what follows the cut (little) moves to a new one.
    s->bytes = std::move(buf);
    std::string next;
    if (end == StretchInput::End::Cut) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (!spareBytes_.empty()) {
          next = std::move(spareBytes_.back());
          spareBytes_.pop_back();
        }
      }
      next.reserve(stretchBytes_ + 2 * XmlReader::kFillBytes);
    }
    next.append(s->bytes, n);
    buf = std::move(next);
    s->bytes.resize(n);
    s->offset = offset;
    s->end = end;
    s->streamError = error;
    s->streamOther = other;
    offset += n;
    std::lock_guard<std::mutex> lock(m_);
    stretches_->push_back(std::move(s));
    if (end != StretchInput::End::Cut) {
      producerDone_ = true;
      workCv_.notify_all();
    } else {
      workCv_.notify_one();
    }
    mainCv_.notify_all();
  }

  void Produce(std::string buf) {
    uint64_t offset = startOffset_;
    try {
      std::unique_ptr<char[]> piece(new char[XmlReader::kFillBytes]);
      std::string rowTag;
      bool noRowTag = false;
      size_t searched = 0;
      for (;;) {
        if (rowTag.empty() && !noRowTag) rowTag = RowTag(buf, noRowTag);
        for (;;) {
          size_t from = std::max(searched, TargetSize(offset));
          if (buf.size() <= from) break;
          size_t cut = FindCut(buf, from, rowTag, searched);
          if (cut == std::string::npos) break;
          Emit(buf, offset, cut, StretchInput::End::Cut);
          searched = 0;
        }
        {
          std::unique_lock<std::mutex> lock(m_);
          spaceCv_.wait(lock, [&] { return stop_ || stretches_->size() - released_ < maxInFlight_; });
          if (stop_) {
            rest_ = std::move(buf);
            restOffset_ = offset;
            producerDone_ = true;
            NotifyAll();
            return;
          }
        }
        size_t n = 0;
        try {
          n = stream_.Read(piece.get(), XmlReader::kFillBytes);
        } catch (const LoadError& e) {
          Emit(buf, offset, buf.size(), StretchInput::End::Failed, e);
          return;
        } catch (...) {
          Emit(buf, offset, buf.size(), StretchInput::End::Failed, std::nullopt, std::current_exception());
          return;
        }
        if (n == 0) {
          Emit(buf, offset, buf.size(), StretchInput::End::Eof);
          return;
        }
        buf.append(piece.get(), n);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(m_);
      producerError_ = std::current_exception();
      producerDone_ = true;
      NotifyAll();
    }
  }

  // --- the parsing threads ---

  void Work() {
    for (;;) {
      Stretch* s;
      size_t k;
      {
        std::unique_lock<std::mutex> lock(m_);
        workCv_.wait(lock, [&] { return cancel_ || next_ < stretches_->size() || producerDone_; });
        if (cancel_ || next_ >= stretches_->size()) return;
        k = next_++;
        s = (*stretches_)[k].get();
        if (!spareOps_.empty()) {
          s->ops = std::move(spareOps_.back());
          spareOps_.pop_back();
        }
      }
      Parse(*s, k == 0 ? typename Job::Carry{} : Job::Unknown());
      std::lock_guard<std::mutex> lock(m_);
      s->done = true;
      mainCv_.notify_all();
    }
  }

  // Parses a stretch that starts from `carry`.
  void Parse(Stretch& s, typename Job::Carry carry) {
    bool hitEnd = false;
    size_t pos = 0;
    XmlReader::Source source = [&](char* out, size_t n) -> size_t {
      if (pos < s.bytes.size()) {
        size_t piece = PieceAt(s.offset + pos, n, s.bytes.size() - pos);
        std::memcpy(out, s.bytes.data() + pos, piece);
        pos += piece;
        return piece;
      }
      hitEnd = true;
      if (s.end == StretchInput::End::Failed) s.ThrowStreamFailure();
      return 0;
    };
    try {
      thread_local std::string storage;  // the reader's buffer, kept from stretch to stretch
      XmlReader rd(source, part_, ctx_.limits, state_, s.offset, 0, &storage);
      try {
        Stop stop = Job::Parse(ctx_, rd, s.ops, carry, dataDepth_, baseOpen_, true, nullptr);
        if (stop == Stop::InputEnd) {
          s.outcome = Stretch::Outcome::Clean;
        } else if (stop == Stop::End) {
          s.outcome = Stretch::Outcome::SheetEnd;
          s.endOffset = rd.Offset();
          s.endLines = rd.LinesBefore();
          s.endState = rd.Snapshot();
        } else {
          s.outcome = Stretch::Outcome::Unsure;
        }
      } catch (const LoadError& e) {
        // Past the end of a cut stretch the one-pass reading sees other bytes: not sure then.
        if (hitEnd && s.end == StretchInput::End::Cut) {
          s.outcome = Stretch::Outcome::Unsure;
        } else {
          s.outcome = Stretch::Outcome::Failed;
          s.error = e;
        }
      }
      s.carry = carry;
    } catch (...) {
      s.outcome = hitEnd && s.end == StretchInput::End::Cut ? Stretch::Outcome::Unsure : Stretch::Outcome::Failed;
      s.other = std::current_exception();
    }
    s.newlines = CountNewlines(s.bytes);
  }

  // --- the calling thread ---

  Stretch& WaitParsed(size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    mainCv_.wait(lock, [&] {
      return (k < stretches_->size() && (*stretches_)[k]->done) || (producerError_ && k >= stretches_->size());
    });
    if (k >= stretches_->size()) std::rethrow_exception(producerError_);
    return *(*stretches_)[k];
  }

  Stretch* WaitProduced(size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    mainCv_.wait(lock, [&] { return k < stretches_->size() || producerDone_; });
    if (k >= stretches_->size()) {
      if (producerError_) std::rethrow_exception(producerError_);
      return nullptr;
    }
    return (*stretches_)[k].get();
  }

  // Done with stretch k: its buffers go back for later stretches (fewer large allocations,
  // which threads would otherwise contend for).
  void Release(size_t k) {
    std::unique_ptr<Stretch> s;
    {
      std::lock_guard<std::mutex> lock(m_);
      s = std::move((*stretches_)[k]);
      ++released_;
      spaceCv_.notify_one();
    }
    s->ops.Clear();
    s->bytes.clear();
    std::lock_guard<std::mutex> lock(m_);
    spareOps_.push_back(std::move(s->ops));
    spareBytes_.push_back(std::move(s->bytes));
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> lock(m_);
      cancel_ = true;
      NotifyAll();
    }
    for (std::thread& t : workers_)
      if (t.joinable()) t.join();
  }

  void StopAll() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      cancel_ = true;
      NotifyAll();
    }
    if (producer_.joinable()) producer_.join();
    for (std::thread& t : workers_)
      if (t.joinable()) t.join();
  }

  // A stretch that could not stand alone, read again on this thread knowing what came before
  // it (the row), and if need be joined with the stretches after it (a cut inside a comment, a
  // CDATA section or a tag). Null when even that does not help; next: the stretch after those
  // read.
  std::unique_ptr<Stretch> Reread(size_t k, typename Job::Carry carry, size_t& next) {
    constexpr size_t kMaxJoined = 8;
    for (size_t count = 1; count <= kMaxJoined; ++count) {
      Stretch* last = WaitProduced(k + count - 1);
      if (!last) return nullptr;
      auto joined = std::make_unique<Stretch>();
      for (size_t j = k; j < k + count; ++j) {
        Stretch* s = WaitProduced(j);
        if (j == k) joined->offset = s->offset;
        joined->bytes += s->bytes;
      }
      joined->end = last->end;
      joined->streamError = last->streamError;
      joined->streamOther = last->streamOther;
      Parse(*joined, carry);
      if (joined->outcome != Stretch::Outcome::Unsure) {
        if (ctx_.tuning.counts) ++ctx_.tuning.counts->reread;
        for (size_t j = k; j < k + count; ++j) WaitParsed(j);  // no thread reads them any more
        next = k + count;
        return joined;
      }
      if (last->end != StretchInput::End::Cut) return nullptr;
    }
    return nullptr;
  }

  // After StopAll: the bytes from part offset `at` (in stretch k or later) on, then what ended
  // the reading.
  std::shared_ptr<Tail> Gather(size_t k, uint64_t at) {
    if (producerError_) std::rethrow_exception(producerError_);
    auto tail = std::make_shared<Tail>();
    tail->stream = &stream_;
    tail->keep = stretches_;
    tail->offset = at;
    auto& all = *stretches_;
    for (size_t j = k; j < all.size(); ++j) {
      const Stretch& s = *all[j];
      uint64_t end = s.offset + s.bytes.size();
      if (end > at) tail->bytes.append(s.bytes, size_t(std::max(at, s.offset) - s.offset));
      if (s.end != StretchInput::End::Cut) tail->last = &s;
    }
    if (!tail->last) {
      if (tail->bytes.empty()) tail->offset = std::max(at, restOffset_);
      tail->bytes += rest_;
    }
    return tail;
  }

  void Resume(size_t k, uint64_t at, int lines, const XmlReader::State* state) {
    StopAll();
    std::shared_ptr<Tail> tail = Gather(k, at);
    uint64_t offset = tail->offset;
    main_.Resume([tail](char* out, size_t n) { return tail->Read(out, n); }, offset, lines, state);
  }

  // Reads the rest of the element in one pass from stretch k on.
  void Fallback(size_t k, typename Job::Carry carry, int lines, typename Job::Applier& applier, XmlReader*& reader,
                std::unique_ptr<XmlReader>& owned) {
    StopWorkers();
    if (ctx_.tuning.counts) ++ctx_.tuning.counts->onePass;
    struct Feed {
      size_t index;
      size_t pos = 0;
      std::shared_ptr<Tail> tail;
    };
    auto feed = std::make_shared<Feed>(Feed{k, 0, nullptr});
    XmlReader::Source source = [this, feed](char* out, size_t n) -> size_t {
      if (feed->tail) return feed->tail->Read(out, n);
      for (;;) {
        Stretch* s = WaitProduced(feed->index);
        if (!s) return 0;
        if (feed->pos < s->bytes.size()) {
          size_t piece = PieceAt(s->offset + feed->pos, n, s->bytes.size() - feed->pos);
          std::memcpy(out, s->bytes.data() + feed->pos, piece);
          feed->pos += piece;
          return piece;
        }
        if (s->end == StretchInput::End::Eof) return 0;
        if (s->end == StretchInput::End::Failed) s->ThrowStreamFailure();
        Release(feed->index);
        ++feed->index;
        feed->pos = 0;
      }
    };
    uint64_t offset;
    {
      std::lock_guard<std::mutex> lock(m_);
      offset = (*stretches_)[k]->offset;
    }
    owned = std::make_unique<XmlReader>(source, part_, ctx_.limits, state_, offset, lines);
    reader = owned.get();
    typename Job::Ops ops;
    Job::Parse(ctx_, *owned, ops, carry, dataDepth_, baseOpen_, false, &applier);
    applier.Apply(ops);
    // The rest of the part comes straight from what was read and the zip stream.
    StopAll();
    if (feed->index < stretches_->size()) {
      feed->tail = Gather(feed->index, (*stretches_)[feed->index]->offset + feed->pos);
    } else {
      feed->tail = Gather(stretches_->size(), restOffset_);
    }
  }

  Context& ctx_;
  XmlReader& main_;
  ZipStream& stream_;
  const std::string part_;
  const XmlReader::State state_;
  const size_t dataDepth_, baseOpen_;
  const int baseLines_;
  const uint64_t startOffset_;
  const unsigned threads_;
  const size_t stretchBytes_, maxInFlight_;

  std::mutex m_;
  // Parsing threads wait for stretches, the calling thread for parsed (or new) ones, the
  // unzipping thread for room among the stretches in flight.
  std::condition_variable workCv_, mainCv_, spaceCv_;
  void NotifyAll() {
    workCv_.notify_all();
    mainCv_.notify_all();
    spaceCv_.notify_all();
  }
  std::shared_ptr<std::vector<std::unique_ptr<Stretch>>> stretches_;  // released ones are null
  size_t released_ = 0;
  size_t next_ = 0;
  bool producerDone_ = false, stop_ = false, cancel_ = false;
  std::exception_ptr producerError_;
  std::string prefix_;  // what the main reader had read beyond the element's start tag
  std::vector<typename Job::Ops> spareOps_;
  std::vector<std::string> spareBytes_;
  std::string rest_;  // what the stopped producer had read and not handed out
  uint64_t restOffset_ = 0;
  std::thread producer_;
  std::vector<std::thread> workers_;
};

}  // namespace

namespace {

// A rich text into the styles (its run fonts) and the pool.
StringPool::Id AddRich(Context& ctx, const TextArena& texts, const RichText& rt) {
  std::vector<uint32_t> fontIds;
  fontIds.reserve(rt.fonts.size());
  for (const Font& f : rt.fonts) fontIds.push_back(ctx.wb.styles.AddFont(f));
  std::vector<TextRun> runs = rt.runs;
  for (TextRun& r : runs)
    if (r.font >= 0) r.font = int32_t(fontIds[size_t(r.font)]);
  return ctx.wb.strings.AddRich(texts.Text(rt.text), std::move(runs));
}

}  // namespace

void SheetOpsApplier::Flush() {
  if (!cells_.empty() && !ws_.AppendRowCells(row_, cells_.data(), cells_.size())) {
    // Not a fresh row (a row given twice, columns out of order): cell by cell.
    for (const Worksheet::NewCell& c : cells_) {
      ws_.SetStyle(row_, c.col, c.style);
      switch (c.type) {
        case CellType::Empty: break;
        case CellType::Number: ws_.SetNumber(row_, c.col, std::bit_cast<double>(c.payload)); break;
        case CellType::String: ws_.SetStringId(row_, c.col, StringPool::Id(c.payload)); break;
        case CellType::Boolean: ws_.SetBoolean(row_, c.col, c.payload != 0); break;
        case CellType::Error: ws_.SetError(row_, c.col, CellError(c.payload)); break;
      }
    }
  }
  cells_.clear();
  for (const PendingFormula& f : formulas_) ws_.SetFormulaId(f.row, f.col, f.id);
  formulas_.clear();
}

void SheetOpsApplier::Apply(const SheetOps& ops) {
  // Texts enter the pool in the operations' order; cells are stored a row at a time.
  StringPool& pool = ctx_.wb.strings;
  for (const SheetOps::Op& op : ops.ops) {
    switch (op.kind) {
      case SheetOps::Kind::RowInfo:
        Flush();
        ws_.SetRowInfo(op.row, ops.rowInfos[op.aux]);
        break;
      case SheetOps::Kind::Cell: {
        if (op.row != row_) {
          Flush();
          row_ = op.row;
        }
        Worksheet::NewCell c;
        c.col = op.col;
        c.style = op.aux;
        switch (SheetOps::Value(op.sub)) {
          case SheetOps::Value::None: break;
          case SheetOps::Value::Number: c.type = CellType::Number; c.payload = op.payload; break;
          case SheetOps::Value::StringId: c.type = CellType::String; c.payload = op.payload; break;
          case SheetOps::Value::Text: c.type = CellType::String; c.payload = pool.Add(ops.Text(op.payload)); break;
          case SheetOps::Value::Inline: c.type = CellType::String; c.payload = lastInline_; break;
          case SheetOps::Value::Boolean: c.type = CellType::Boolean; c.payload = op.payload; break;
          case SheetOps::Value::Error: c.type = CellType::Error; c.payload = op.payload; break;
        }
        cells_.push_back(c);
        break;
      }
      case SheetOps::Kind::Plain:
        lastInline_ = pool.Add(ops.Text(op.payload));
        break;
      case SheetOps::Kind::Rich:
        lastInline_ = AddRich(ctx_, ops, ops.rich[op.aux]);
        break;
      case SheetOps::Kind::Formula:
        switch (SheetOps::Form(op.sub)) {
          case SheetOps::Form::Plain:
          case SheetOps::Form::SharedShifted:
            formulas_.push_back({op.row, op.col, pool.Add(ops.Text(op.payload))});
            break;
          case SheetOps::Form::Array:
            Flush();
            ws_.SetArrayFormula(ops.areas[op.aux], ops.Text(op.payload));
            break;
          case SheetOps::Form::SharedMaster: {
            std::u16string_view text = ops.Text(op.payload);
            formulas_.push_back({op.row, op.col, pool.Add(text)});
            Master& m = shared_[op.aux];
            m.text.assign(text);
            m.row = op.row;
            m.col = op.col;
            break;
          }
          case SheetOps::Form::SharedPending: {
            auto it = shared_.find(op.aux);
            if (it == shared_.end()) break;  // a dependent without its master: keep the value only
            formulas_.push_back({op.row, op.col,
                                 pool.Add(ShiftFormula(it->second.text, op.row - it->second.row, op.col - it->second.col))});
            break;
          }
        }
        break;
    }
  }
  Flush();
}

namespace {

// Reads the children of the element just started in *reader, on several threads when the part
// is large.
template <class Job>
void ReadChildren(Context& ctx, XmlReader*& reader, std::unique_ptr<XmlReader>& owned, ZipStream& stream,
                  typename Job::Applier& applier) {
  unsigned threads = ctx.tuning.threads;
  if (threads == 0) threads = UsableCores(8);
  size_t stretch = std::max<size_t>(ctx.tuning.stretchBytes, 1);
  if (threads >= 2 && stream.size() >= 2 * stretch && reader->Settled()) {
    Parallel<Job> p(ctx, *reader, stream, threads, stretch);
    p.Run(reader, owned, applier);
    return;
  }
  typename Job::Ops ops;
  typename Job::Carry carry;
  Job::Parse(ctx, *reader, ops, carry, reader->depth(), reader->openElements(), false, &applier);
  applier.Apply(ops);
}

}  // namespace

void ReadSheetData(Context& ctx, Worksheet& ws, XmlReader*& reader, std::unique_ptr<XmlReader>& owned,
                   ZipStream& stream) {
  SheetOpsApplier applier(ctx, ws);
  ReadChildren<RowsJob>(ctx, reader, owned, stream, applier);
}

void StringOpsApplier::Apply(const StringOps& ops) {
  StringPool& pool = ctx_.wb.strings;
  for (const StringOps::Item& item : ops.items) {
    if (item.rich < 0) {
      ctx_.sharedStrings.push_back(pool.Add(ops.Text(item.text)));
      continue;
    }
    ctx_.sharedStrings.push_back(AddRich(ctx_, ops, ops.rich[size_t(item.rich)]));
  }
}

void ReadSharedStringTable(Context& ctx, const std::string& part) {
  PartReader pr = ctx.Open(part);
  XmlReader* r = pr.xml.get();
  std::unique_ptr<XmlReader> owned;
  StringOpsApplier applier(ctx);
  for (;;) {
    auto e = r->Next();
    if (e == XmlReader::Event::Eof) break;
    if (e != XmlReader::Event::Start) continue;
    if (r->ns() == Ns::Main && r->name() == "sst") {
      if (auto n = ParseInt(r->Attr("uniqueCount")); n && *n > 0 && *n < 50'000'000)
        ctx.sharedStrings.reserve(size_t(*n));
      if (r->depth() == 1) ReadChildren<StringsJob>(ctx, r, owned, *pr.stream, applier);
      continue;
    }
    if (r->ns() == Ns::Main && r->name() == "si") {
      // An item outside the table element: read where it stands.
      StringOps ops;
      StringsJob::ReadItem(ctx, *r, ops);
      applier.Apply(ops);
    }
  }
}

}  // namespace qg::xlsx::detail
