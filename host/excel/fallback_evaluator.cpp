/*
 * Computes the value of a formula text directly while reading it, with no syntax tree in between.
 * An evaluator call checks the workbook and sheet index, then hands the text to a one-use parser
 * whose methods call each other from the loosest operator down to single operands, each passing a
 * value upwards. Cell references are read from the workbook as they are met, and the value keeps
 * its reference so that some functions can tell a cell from a literal. Spreadsheet errors travel
 * as ordinary values, while a syntax error sets a flag that decides the whole result.
 */
#include "host/excel/hooks.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "host/excel/internal/address.h"

namespace qg::host {

namespace {

using Kind = EvalValue::Kind;
using model::CellError;

// An operand on its way up the parser. Operators build a new one without ref, so A1 still counts
// as a reference but A1+0 does not. ROW, COLUMN, AND, OR and SUM depend on that difference.
struct Val {
  EvalValue v;
  std::optional<ParsedReference> ref;  // set when the value came from a reference
};

// Folds the ASCII letters a to z and leaves other characters alone, so comparisons built on it
// tell é from É.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Orders by the first differing character after folding, then by length: "ab" comes before "ABC"
// because the first two characters match and the shorter text is less.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Takes in the sheet mark, the dollar signs and the colon, so Sheet1!$A$1:B2 is scanned as one
// word and left to ParseReference to take apart. Characters from 0x80 on are accepted for names
// outside ASCII.
bool IsRefChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'$' || c == u'.' || c == u':' || c == u'!' || c == u'\\' || c >= 0x80;
}

// The whole text must be one number, apart from blanks around it: " 12 " gives 12, while "12 3",
// an empty text and blanks alone give no value.
std::optional<double> ParseNumber(std::u16string_view t) {
  auto a = ToAscii(t);
  if (!a || a->empty()) return std::nullopt;
  std::string s = *a;
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  s = s.substr(b, e - b + 1);
  double v = 0;
  const char* first = s.data();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (*first == '+') ++first;
  auto r = std::from_chars(first, s.data() + s.size(), v);
  // The end pointer has to reach the end of the text; otherwise "1.2.3" would pass as 1.2.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

EvalValue CellToValue(const model::Workbook& wb, int32_t sheet, int32_t row, int32_t col) {
  const model::Worksheet& ws = wb.Sheet(size_t(sheet));
  model::Cell c = ws.GetCell(row, col);
  switch (c.type) {
    case model::CellType::Empty: return {};
    case model::CellType::Number: return EvalValue::Number(c.number);
    case model::CellType::String: return EvalValue::Text(std::u16string(ws.StringOf(c)));
    case model::CellType::Boolean: return EvalValue::Bool(c.boolean);
    case model::CellType::Error: return EvalValue::Error(c.error);
  }
  return {};
}

// One method per precedence level, loosest first: Comparison, Concat, Additive, Multiplicative,
// Power, Unary, Primary. In 1+2*3=7 Comparison gets 7 from the levels below it, reads the equals
// sign, gets 7 again and yields TRUE. A new operator belongs in the method of its level.
class Parser {
 public:
  Parser(const EvalContext& ctx, std::u16string_view text) : ctx_(ctx), wb_(*ctx.workbook), s_(text) {}

  // The leading equals sign is optional. Text left over after a complete expression is a syntax
  // error: "1 2" stops after the 1 and gives CellError::Value. The result may be an array when the
  // expression is a plain range.
  EvalValue Run() {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == u'=') ++pos_;
    Val v = Comparison();
    SkipSpace();
    if (pos_ != s_.size() && !failed_) Fail(CellError::Value);
    if (failed_) return EvalValue::Error(failure_);
    return v.v;
  }

 private:
  // For syntax errors, which spoil the whole expression whatever surrounds them. The first one
  // reported is kept. Errors such as a division by zero are returned as values instead, so that
  // ISERROR can look at them.
  void Fail(CellError e) {
    if (!failed_) failure_ = e;
    failed_ = true;
  }
  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t' || s_[pos_] == u'\n')) ++pos_;
  }
  // Skips blanks even when tok does not follow, but moves past tok only on a match, so callers can
  // try one token after another.
  bool Eat(std::u16string_view tok) {
    SkipSpace();
    if (s_.substr(pos_, tok.size()) == tok) {
      pos_ += tok.size();
      return true;
    }
    return false;
  }

  // Where one value is needed, a range stands for its first item, which is its top-left cell since
  // FromReference stores the items row by row.
  static EvalValue Scalar(const EvalValue& v) {
    if (v.kind == Kind::Array) return v.items.empty() ? EvalValue::Error(CellError::Value) : v.items[0];
    return v;
  }
  // Number coercion of a scalar; an error value stays an error.
  static EvalValue ToNumber(const EvalValue& in) {
    EvalValue v = Scalar(in);
    switch (v.kind) {
      case Kind::Empty: return EvalValue::Number(0);
      case Kind::Number: return v;
      case Kind::Boolean: return EvalValue::Number(v.boolean ? 1 : 0);
      case Kind::Text:
        if (auto d = ParseNumber(v.text)) return EvalValue::Number(*d);
        return EvalValue::Error(CellError::Value);
      case Kind::Error: return v;
      case Kind::Array: break;
    }
    return EvalValue::Error(CellError::Value);
  }
  // Callers deal with errors and arrays beforehand. An empty cell becomes an empty text, so
  // joining it adds nothing.
  static std::u16string ToText(const EvalValue& v) {
    switch (v.kind) {
      case Kind::Number: return GeneralNumberText(v.number);
      case Kind::Text: return v.text;
      case Kind::Boolean: return v.boolean ? u"TRUE" : u"FALSE";
      default: return {};
    }
  }
  // Writes *err only when it returns no value. Of texts, just TRUE and FALSE in any case are
  // accepted; the text "1" gives CellError::Value although the number 1 counts as true.
  static std::optional<bool> ToBool(const EvalValue& in, CellError* err) {
    EvalValue v = Scalar(in);
    switch (v.kind) {
      case Kind::Boolean: return v.boolean;
      case Kind::Number: return v.number != 0;
      case Kind::Empty: return false;
      case Kind::Error: *err = v.error; return std::nullopt;
      case Kind::Text:
        if (EqualNoCase(v.text, u"TRUE")) return true;
        if (EqualNoCase(v.text, u"FALSE")) return false;
        *err = CellError::Value;
        return std::nullopt;
      case Kind::Array: break;
    }
    *err = CellError::Value;
    return std::nullopt;
  }

  Val Comparison() {
    Val left = Concat();
    for (;;) {
      SkipSpace();
      int op = 0;  // 1 =, 2 <>, 3 <, 4 >, 5 <=, 6 >=
      // The two-character operators are tried first. Otherwise "<>" would be taken as "<" and the
      // parse would break on the ">".
      if (Eat(u"<>")) op = 2;
      else if (Eat(u"<=")) op = 5;
      else if (Eat(u">=")) op = 6;
      else if (Eat(u"=")) op = 1;
      else if (Eat(u"<")) op = 3;
      else if (Eat(u">")) op = 4;
      if (!op) return left;
      Val right = Concat();
      // Looping makes comparisons group from the left: 1<2<3 becomes TRUE<3, which is FALSE
      // because a boolean ranks above any number.
      left = Val{Compare(Scalar(left.v), Scalar(right.v), op), std::nullopt};
    }
  }
  static EvalValue Compare(const EvalValue& a, const EvalValue& b, int op) {
    if (a.kind == Kind::Error) return a;
    if (b.kind == Kind::Error) return b;
    // Excel orders numbers < text < booleans; an empty cell takes the other side's kind.
    auto rank = [](Kind k) { return k == Kind::Number ? 0 : k == Kind::Text ? 1 : 2; };
    EvalValue x = a, y = b;
    // Two empty cells both become 0 here: x takes that default because y is empty as well, then y
    // follows the kind x has just been given. They therefore compare as equal.
    if (x.kind == Kind::Empty) x = y.kind == Kind::Text ? EvalValue::Text(u"") : y.kind == Kind::Boolean ? EvalValue::Bool(false) : EvalValue::Number(0);
    if (y.kind == Kind::Empty) y = x.kind == Kind::Text ? EvalValue::Text(u"") : x.kind == Kind::Boolean ? EvalValue::Bool(false) : EvalValue::Number(0);
    int c;
    if (rank(x.kind) != rank(y.kind)) c = rank(x.kind) < rank(y.kind) ? -1 : 1;
    else if (x.kind == Kind::Number) c = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    else if (x.kind == Kind::Text) c = CompareNoCase(x.text, y.text);
    else c = x.boolean == y.boolean ? 0 : (x.boolean ? 1 : -1);
    bool r = false;
    switch (op) {
      case 1: r = c == 0; break;
      case 2: r = c != 0; break;
      case 3: r = c < 0; break;
      case 4: r = c > 0; break;
      case 5: r = c <= 0; break;
      case 6: r = c >= 0; break;
    }
    return EvalValue::Bool(r);
  }

  Val Concat() {
    Val left = Additive();
    while (Eat(u"&")) {
      Val right = Additive();
      EvalValue a = Scalar(left.v), b = Scalar(right.v);
      // The left operand's error wins when both sides hold one, as in Arith and Compare.
      if (a.kind == Kind::Error) left = Val{a, {}};
      else if (b.kind == Kind::Error) left = Val{b, {}};
      else left = Val{EvalValue::Text(ToText(a) + ToText(b)), {}};
    }
    return left;
  }

  static EvalValue Arith(const EvalValue& a, const EvalValue& b, char16_t op) {
    EvalValue x = ToNumber(a), y = ToNumber(b);
    if (x.kind == Kind::Error) return x;
    if (y.kind == Kind::Error) return y;
    double r = 0;
    switch (op) {
      case u'+': r = x.number + y.number; break;
      case u'-': r = x.number - y.number; break;
      case u'*': r = x.number * y.number; break;
      case u'/':
        // Tested before dividing, since the infinite or undefined quotient would otherwise be
        // reported as Num by the check below.
        if (y.number == 0) return EvalValue::Error(CellError::Div0);
        r = x.number / y.number;
        break;
      case u'^': r = std::pow(x.number, y.number); break;
    }
    // Catches overflow and powers without a real result, such as (-1)^0.5, so no infinity or NaN
    // goes on into later steps.
    if (!std::isfinite(r)) return EvalValue::Error(CellError::Num);
    return EvalValue::Number(r);
  }

  Val Additive() {
    Val left = Multiplicative();
    for (;;) {
      SkipSpace();
      if (pos_ < s_.size() && (s_[pos_] == u'+' || s_[pos_] == u'-')) {
        char16_t op = s_[pos_++];
        Val right = Multiplicative();
        left = Val{Arith(left.v, right.v, op), {}};
      } else {
        return left;
      }
    }
  }
  Val Multiplicative() {
    Val left = Power();
    for (;;) {
      SkipSpace();
      if (pos_ < s_.size() && (s_[pos_] == u'*' || s_[pos_] == u'/')) {
        char16_t op = s_[pos_++];
        Val right = Power();
        left = Val{Arith(left.v, right.v, op), {}};
      } else {
        return left;
      }
    }
  }
  Val Power() {
    Val left = Unary();
    // Powers group from the left: 2^3^2 is 8^2, or 64.
    while (Eat(u"^")) {
      Val right = Unary();
      left = Val{Arith(left.v, right.v, u'^'), {}};
    }
    return left;
  }
  Val Unary() {
    SkipSpace();
    // The sign binds tighter than the power, because Power reads its operands through here: -2^2
    // is (-2)^2, or 4. Subtracting from 0 also turns numeric text into a number, so --"5" gives 5.
    if (Eat(u"-")) {
      Val v = Unary();
      return Val{Arith(EvalValue::Number(0), v.v, u'-'), {}};
    }
    // A plus sign changes nothing, so text stays text and a reference stays a reference.
    if (Eat(u"+")) return Unary();
    // Percent signs follow the operand and may repeat: 50% is 0.5 and 50%% is 0.005.
    Val v = Primary();
    while (Eat(u"%")) v = Val{Arith(v.v, EvalValue::Number(100), u'/'), {}};
    return v;
  }

  // Needs at least one area in ref. The reference is kept even when the value is an error, so ROW
  // can still answer for a range that is too large or has several areas.
  Val FromReference(ParsedReference ref) {
    Val out;
    const model::RangeRef& a = ref.areas[0];
    if (ref.areas.size() > 1) {
      out.v = EvalValue::Error(CellError::Value);
    } else if (a.single()) {
      // The limit is 1,048,576 cells: a range of that many rows and one column is still read,
      // while a second column turns the value into a Num error instead of a huge array.
      out.v = CellToValue(wb_, ref.sheet, a.top, a.left);
    } else if (a.rows() * a.cols() > (1 << 20)) {
      out.v = EvalValue::Error(CellError::Num);
    } else {
      out.v.kind = Kind::Array;
      out.v.rows = int32_t(a.rows());
      out.v.cols = int32_t(a.cols());
      out.v.items.reserve(size_t(a.rows() * a.cols()));
      for (int32_t r = a.top; r <= a.bottom; ++r)
        for (int32_t c = a.left; c <= a.right; ++c) out.v.items.push_back(CellToValue(wb_, ref.sheet, r, c));
    }
    // Moved last, because a refers into ref.areas up to this point.
    out.ref = std::move(ref);
    return out;
  }

  Val Primary() {
    SkipSpace();
    if (pos_ >= s_.size()) {
      Fail(CellError::Value);
      return {};
    }
    // The first character decides the kind of operand. Digits come before words because a row
    // range starts like a number and has to be handed on to the word scan.
    char16_t c = s_[pos_];
    if (c == u'(') {
      ++pos_;
      Val v = Comparison();
      if (!Eat(u")")) Fail(CellError::Value);
      return v;
    }
    if (c == u'"') {
      std::u16string text;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) {
          Fail(CellError::Value);
          return {};
        }
        if (s_[pos_] == u'"') {
          // Two quotes in a row stand for one quote inside the text; a single one ends it.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'"') {
            text.push_back(u'"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        text.push_back(s_[pos_++]);
      }
      return Val{EvalValue::Text(std::move(text)), {}};
    }
    if (c == u'#') {
      for (CellError e : {CellError::Null, CellError::Div0, CellError::Value, CellError::Ref, CellError::Name,
                          CellError::Num, CellError::NA, CellError::GettingData}) {
        std::u16string_view t = model::ErrorText(e);
        if (s_.size() - pos_ >= t.size() && EqualNoCase(s_.substr(pos_, t.size()), t)) {
          pos_ += t.size();
          return Val{EvalValue::Error(e), {}};
        }
      }
      Fail(CellError::Value);
      return {};
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') {
      size_t start = pos_;
      while (pos_ < s_.size() && ((s_[pos_] >= u'0' && s_[pos_] <= u'9') || s_[pos_] == u'.')) ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
        // An e without digits after it is not an exponent, so the position goes back to the e and
        // the number ends in front of it.
        size_t save = pos_++;
        if (pos_ < s_.size() && (s_[pos_] == u'+' || s_[pos_] == u'-')) ++pos_;
        if (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') {
          while (pos_ < s_.size() && s_[pos_] >= u'0' && s_[pos_] <= u'9') ++pos_;
        } else {
          pos_ = save;
        }
      }
      // A row range such as 3:5 starts with digits too.
      if (pos_ < s_.size() && (s_[pos_] == u':' || s_[pos_] == u'$' || s_[pos_] == u'!')) {
        // Goes back to the first digit so that the word scan below reads the whole reference.
        pos_ = start;
      } else {
        auto d = ParseNumber(s_.substr(start, pos_ - start));
        if (!d) Fail(CellError::Value);
        return Val{EvalValue::Number(d.value_or(0)), {}};
      }
    }
    // A reference, name or function.
    size_t start = pos_;
    if (c == u'\'') {
      size_t i = pos_ + 1;
      for (; i < s_.size(); ++i) {
        if (s_[i] == u'\'') {
          // A doubled apostrophe belongs to the sheet name and does not close it, as in
          // 'It''s'!A1.
          if (i + 1 < s_.size() && s_[i + 1] == u'\'') {
            ++i;
            continue;
          }
          break;
        }
      }
      pos_ = i + 1;
    }
    while (pos_ < s_.size() && IsRefChar(s_[pos_])) ++pos_;
    std::u16string_view word = s_.substr(start, pos_ - start);
    if (word.empty()) {
      Fail(CellError::Value);
      return {};
    }
    // Blanks may stand between a function's name and its parenthesis.
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == u'(') {
      ++pos_;
      return Call(word);
    }
    if (EqualNoCase(word, u"TRUE")) return Val{EvalValue::Bool(true), {}};
    if (EqualNoCase(word, u"FALSE")) return Val{EvalValue::Bool(false), {}};
    if (auto ref = ParseReference(wb_, ctx_.sheetIndex, word)) return FromReference(std::move(*ref));
    // An unknown name is an error value and not a syntax error, so ISERROR of it is TRUE and the
    // rest of the expression is still evaluated.
    return Val{EvalValue::Error(CellError::Name), {}};
  }

  // Starts after the opening parenthesis and takes the closing one. SUM() has no arguments, while
  // SUM(1,) has two, the second an empty value.
  std::vector<Val> Arguments() {
    std::vector<Val> args;
    SkipSpace();
    if (Eat(u")")) return args;
    for (;;) {
      SkipSpace();
      if (pos_ < s_.size() && (s_[pos_] == u',' || s_[pos_] == u')'))
        args.push_back(Val{});  // an omitted argument
      else
        args.push_back(Comparison());
      if (Eat(u",")) continue;
      if (Eat(u")")) return args;
      Fail(CellError::Value);
      return args;
    }
  }

  // Visits the scalars of an argument (array items in order).
  template <class F>
  static void Items(const EvalValue& v, F&& f) {
    // The flag tells f whether the value is an array item, which SUM and AND treat more leniently
    // than a value written as an argument.
    if (v.kind == Kind::Array)
      for (const EvalValue& x : v.items) f(x, true);
    else
      f(v, false);
  }

  // Arguments are evaluated before the name is looked at, so IF computes both branches. That does
  // no harm to IF(TRUE,1,1/0), which gives 1 because the other branch's error is just an unused
  // value. A syntax error in either branch still fails the whole formula.
  Val Call(std::u16string_view name) {
    std::vector<Val> args = Arguments();
    if (failed_) return {};
    auto n = [&](std::u16string_view x) { return EqualNoCase(name, x); };
    if (n(u"AND") || n(u"OR")) {
      if (args.empty()) return Val{EvalValue::Error(CellError::Value), {}};
      // acc starts at the value that leaves the result unchanged, TRUE for AND and FALSE for OR;
      // any records whether some argument counted at all.
      bool isAnd = n(u"AND"), any = false, acc = isAnd;
      std::optional<CellError> err;
      for (const Val& a : args) {
        Items(a.v, [&](const EvalValue& x, bool inArray) {
          if (x.kind == Kind::Error) {
            // The first error in argument order is the result, even where an earlier value had
            // already settled the answer.
            if (!err) err = x.error;
            return;
          }
          if (x.kind == Kind::Empty || (x.kind == Kind::Text && (inArray || a.ref))) return;  // skipped
          CellError e = CellError::Value;
          auto b = ToBool(x, &e);
          if (!b) {
            if (!err) err = e;
            return;
          }
          any = true;
          acc = isAnd ? (acc && *b) : (acc || *b);
        });
      }
      if (err) return Val{EvalValue::Error(*err), {}};
      // With nothing but skipped values, such as one empty cell, there is no truth value to
      // report.
      if (!any) return Val{EvalValue::Error(CellError::Value), {}};
      return Val{EvalValue::Bool(acc), {}};
    }
    if (n(u"NOT")) {
      if (args.size() != 1) return Val{EvalValue::Error(CellError::Value), {}};
      CellError e = CellError::Value;
      auto b = ToBool(args[0].v, &e);
      if (!b) return Val{EvalValue::Error(e), {}};
      return Val{EvalValue::Bool(!*b), {}};
    }
    if (n(u"IF")) {
      if (args.empty() || args.size() > 3) return Val{EvalValue::Error(CellError::Value), {}};
      CellError e = CellError::Value;
      auto b = ToBool(args[0].v, &e);
      if (!b) return Val{EvalValue::Error(e), {}};
      // Returns the chosen argument whole, with its reference, so ROW(IF(TRUE,B3)) gives 3. A
      // missing branch stands for the condition itself: IF(FALSE,1) is FALSE.
      if (*b) return args.size() > 1 ? args[1] : Val{EvalValue::Bool(true), {}};
      return args.size() > 2 ? args[2] : Val{EvalValue::Bool(false), {}};
    }
    if (n(u"ROW") || n(u"COLUMN")) {
      bool row = n(u"ROW");
      if (args.empty() || (args.size() == 1 && !args[0].ref && args[0].v.kind == Kind::Empty))
        return Val{EvalValue::Number(row ? ctx_.activeCell.row : ctx_.activeCell.col), {}};
      if (args.size() != 1 || !args[0].ref) return Val{EvalValue::Error(CellError::Value), {}};
      // The first row or column of the first area: for B3:C9 ROW gives 3 and COLUMN gives 2.
      const model::RangeRef& a = args[0].ref->areas[0];
      return Val{EvalValue::Number(row ? a.top : a.left), {}};
    }
    if (n(u"ISBLANK") || n(u"ISERROR") || n(u"ISNUMBER") || n(u"ISTEXT")) {
      if (args.size() != 1) return Val{EvalValue::Error(CellError::Value), {}};
      // An error is tested here like any other value and not passed on, which is what lets ISERROR
      // answer TRUE.
      EvalValue v = Scalar(args[0].v);
      Kind want = n(u"ISBLANK") ? Kind::Empty : n(u"ISERROR") ? Kind::Error : n(u"ISNUMBER") ? Kind::Number : Kind::Text;
      return Val{EvalValue::Bool(v.kind == want), {}};
    }
    if (n(u"SUM")) {
      double sum = 0;
      std::optional<CellError> err;
      for (const Val& a : args) {
        Items(a.v, [&](const EvalValue& x, bool inArray) {
          if (x.kind == Kind::Error) {
            if (!err) err = x.error;
          } else if (x.kind == Kind::Number) {
            sum += x.number;
          } else if (!inArray && !a.ref) {
            // Only values written in the formula are converted: SUM("3",TRUE) is 4, but the same
            // text and boolean read from cells add nothing.
            EvalValue y = ToNumber(x);
            if (y.kind == Kind::Error) {
              if (!err) err = y.error;
            } else {
              sum += y.number;
            }
          }
        });
      }
      if (err) return Val{EvalValue::Error(*err), {}};
      return Val{EvalValue::Number(sum), {}};
    }
    return Val{EvalValue::Error(CellError::Name), {}};
  }

  // The context and the text are borrowed, so a parser must not outlive the Evaluate call that
  // made it.
  const EvalContext& ctx_;
  const model::Workbook& wb_;
  std::u16string_view s_;
  size_t pos_ = 0;
  bool failed_ = false;
  CellError failure_ = CellError::Value;
};

class FallbackEvaluator final : public FormulaEvaluator {
 public:
  EvalValue Evaluate(const EvalContext& context, std::u16string_view expression) override {
    // Has to come before the parser is built, whose constructor dereferences the workbook pointer.
    if (!context.workbook || context.sheetIndex < 0 || size_t(context.sheetIndex) >= context.workbook->SheetCount())
      return EvalValue::Error(CellError::Ref);
    return Parser(context, expression).Run();
  }
};

}  // namespace

std::shared_ptr<FormulaEvaluator> MakeFallbackEvaluator() { return std::make_shared<FallbackEvaluator>(); }

}  // namespace qg::host
