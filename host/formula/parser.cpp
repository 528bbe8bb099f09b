// Lexer and recursive-descent parser. Precedence, tightest first, as Excel applies it:
//   reference operators ':'  ' ' (intersection)  ',' (union, only inside parentheses)
//   negation and unary plus, then '%', then '^', '*' '/', '+' '-', '&', comparisons.
// Negation binds tighter than '^', so -2^2 is 4; all binary operators are left-associative.
#include "host/formula/parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "host/formula/context.h"
#include "host/formula/functions.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

enum class Tok : uint8_t {
  End, Number, String, Bool, Error, Ref, Name, Func, Sheet,
  Plus, Minus, Star, Slash, Caret, Amp, Eq, Ne, Lt, Le, Gt, Ge, Percent, Colon,
  LParen, RParen, Comma, Semicolon, LBrace, RBrace,
};

struct Token {
  Tok kind = Tok::End;
  bool space_before = false;
  size_t pos = 0;
  double number = 0;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  std::u16string text;  // String, Name, Func (upper-cased for Func), Sheet
  RefSpec ref;
};

struct Failure {
  ParseStatus status;
  size_t pos;
  std::string message;
};

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'\\' || c >= 0x80; }
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || IsDigit(c) || c == u'.' || c == u'?';
}

class Lexer {
 public:
  explicit Lexer(std::u16string_view s) : s_(s) {}

  // Splits the whole text into tokens; the last one is End.
  std::optional<Failure> Run(std::vector<Token>* out) {
    while (true) {
      Token t;
      const size_t before = i_;
      while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
      t.space_before = i_ > before;
      t.pos = i_;
      if (i_ >= s_.size()) {
        t.kind = Tok::End;
        out->push_back(std::move(t));
        return std::nullopt;
      }
      if (auto f = Next(&t)) return f;
      out->push_back(std::move(t));
    }
  }

 private:
  static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
  char16_t At(size_t k) const { return k < s_.size() ? s_[k] : 0; }
  Failure Fail(size_t pos, std::string msg) const {
    return Failure{ParseStatus::SyntaxError, pos, std::move(msg)};
  }

  // Reads [$]letters at `k`: column number (0 if not 1..3 letters within XFD), absolute flag.
  size_t ReadColumn(size_t k, int* col) const {
    size_t j = k;
    if (At(j) == u'$') ++j;
    const size_t start = j;
    int c = 0;
    while (IsAsciiLetter(At(j)) && j - start < 4) {
      c = c * 26 + (FoldUpper(At(j)) - u'A' + 1);
      ++j;
    }
    if (j == start || j - start > 3 || IsAsciiLetter(At(j)) || c > kMaxCols) {
      *col = 0;
      return k;
    }
    *col = c;
    return j;
  }
  // Reads [$]digits at `k`: row number (0 if not 1..kMaxRows).
  size_t ReadRow(size_t k, int* row) const {
    size_t j = k;
    if (At(j) == u'$') ++j;
    const size_t start = j;
    long long r = 0;
    while (IsDigit(At(j)) && j - start < 8) {
      r = r * 10 + (At(j) - u'0');
      ++j;
    }
    if (j == start || IsDigit(At(j)) || r < 1 || r > kMaxRows) {
      *row = 0;
      return k;
    }
    *row = static_cast<int>(r);
    return j;
  }
  // A cell reference such as $A$1 at `k`; returns the end or `k` when there is none.
  size_t ReadCell(size_t k, int* row, int* col) const {
    const size_t j = ReadColumn(k, col);
    if (j == k) return k;
    const size_t e = ReadRow(j, row);
    if (e == j) return k;
    return e;
  }
  // Whether a reference token may end at `k`: not followed by more of a name, a call or '!'.
  bool RefBoundary(size_t k) const {
    const char16_t c = At(k);
    return !(IsNameChar(c) || c == u'(' || c == u'!' || c == u'$');
  }

  bool LexReference(Token* t) {
    int r1 = 0, c1 = 0;
    size_t e = ReadCell(i_, &r1, &c1);
    if (e != i_ && (RefBoundary(e) || At(e) == u':')) {
      t->kind = Tok::Ref;
      t->ref.row1 = t->ref.row2 = r1;
      t->ref.col1 = t->ref.col2 = c1;
      if (At(e) == u':') {
        int r2 = 0, c2 = 0;
        const size_t e2 = ReadCell(e + 1, &r2, &c2);
        if (e2 != e + 1 && RefBoundary(e2)) {
          SetArea(t, r1, c1, r2, c2);
          e = e2;
        }
      }
      i_ = e;
      return true;
    }
    // Whole columns: A:C, $A:$A.
    int ca = 0, cb = 0;
    e = ReadColumn(i_, &ca);
    if (e != i_ && At(e) == u':') {
      const size_t e2 = ReadColumn(e + 1, &cb);
      if (e2 != e + 1 && RefBoundary(e2)) {
        t->kind = Tok::Ref;
        SetArea(t, 1, ca, kMaxRows, cb);
        t->ref.whole_cols = true;
        i_ = e2;
        return true;
      }
    }
    return false;
  }

  bool LexRowRange(Token* t) {
    int ra = 0, rb = 0;
    const size_t e = ReadRow(i_, &ra);
    if (e == i_ || At(e) != u':') return false;
    const size_t e2 = ReadRow(e + 1, &rb);
    if (e2 == e + 1 || !RefBoundary(e2) || At(e2) == u'.') return false;
    t->kind = Tok::Ref;
    SetArea(t, ra, 1, rb, kMaxCols);
    t->ref.whole_rows = true;
    i_ = e2;
    return true;
  }

  static void SetArea(Token* t, int r1, int c1, int r2, int c2) {
    t->ref.row1 = std::min(r1, r2);
    t->ref.row2 = std::max(r1, r2);
    t->ref.col1 = std::min(c1, c2);
    t->ref.col2 = std::max(c1, c2);
  }

  std::optional<Failure> LexNumber(Token* t) {
    std::string digits;
    size_t j = i_;
    while (IsDigit(At(j))) digits.push_back(static_cast<char>(At(j++)));
    if (At(j) == u'.') {
      digits.push_back('.');
      ++j;
      while (IsDigit(At(j))) digits.push_back(static_cast<char>(At(j++)));
    }
    if (At(j) == u'e' || At(j) == u'E') {
      size_t k = j + 1;
      std::string exp = "e";
      if (At(k) == u'+' || At(k) == u'-') exp.push_back(static_cast<char>(At(k++)));
      if (!IsDigit(At(k))) return Fail(j, "malformed number");
      while (IsDigit(At(k))) exp.push_back(static_cast<char>(At(k++)));
      digits += exp;
      j = k;
    }
    if (IsNameChar(At(j))) return Fail(j, "unexpected character after a number");
    if (digits[0] == '.') digits.insert(digits.begin(), '0');
    double v = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    t->kind = Tok::Number;
    if (res.ec == std::errc::result_out_of_range) {
      // 1E-400 is 0; 1E+400 is no number a cell can hold: #NUM!.
      const size_t e = digits.find('e');
      if (e != std::string::npos && digits[e + 1] == '-') {
        v = 0;
      } else {
        t->kind = Tok::Error;
        t->error = ErrorCode::Num;
      }
    } else if (res.ec != std::errc()) {
      return Fail(i_, "malformed number");
    }
    t->number = v;
    i_ = j;
    return std::nullopt;
  }

  std::optional<Failure> Next(Token* t) {
    const char16_t c = s_[i_];
    if (IsDigit(c) || (c == u'.' && IsDigit(At(i_ + 1)))) {
      if (IsDigit(c) && LexRowRange(t)) return std::nullopt;
      return LexNumber(t);
    }
    if (c == u'"') {
      std::u16string text;
      size_t j = i_ + 1;
      while (true) {
        if (j >= s_.size()) return Fail(i_, "text without closing '\"'");
        if (s_[j] == u'"') {
          if (At(j + 1) == u'"') {
            text.push_back(u'"');
            j += 2;
            continue;
          }
          break;
        }
        text.push_back(s_[j++]);
      }
      if (text.size() > 255) {
        return Failure{ParseStatus::TooComplex, i_, "text constant longer than 255 characters"};
      }
      t->kind = Tok::String;
      t->text = std::move(text);
      i_ = j + 1;
      return std::nullopt;
    }
    if (c == u'#') {
      static constexpr std::u16string_view kErrors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                                        u"#NAME?", u"#NUM!", u"#N/A"};
      for (auto e : kErrors) {
        if (s_.size() - i_ >= e.size() && CompareTextNoCase(s_.substr(i_, e.size()), e) == 0) {
          ParseErrorText(e, &t->error);
          t->kind = Tok::Error;
          i_ += e.size();
          return std::nullopt;
        }
      }
      return Fail(i_, "unknown error value");
    }
    if (c == u'\'') {
      std::u16string name;
      size_t j = i_ + 1;
      while (true) {
        if (j >= s_.size()) return Fail(i_, "sheet name without closing quote");
        if (s_[j] == u'\'') {
          if (At(j + 1) == u'\'') {
            name.push_back(u'\'');
            j += 2;
            continue;
          }
          break;
        }
        name.push_back(s_[j++]);
      }
      if (At(j + 1) != u'!') return Fail(j + 1, "expected '!' after a quoted sheet name");
      if (name.empty()) return Fail(i_, "empty sheet name");
      t->kind = Tok::Sheet;
      t->text = std::move(name);
      i_ = j + 2;
      return std::nullopt;
    }
    if (c == u'$' || IsAsciiLetter(c)) {
      if (c == u'$' && IsDigit(At(i_ + 1)) && LexRowRange(t)) return std::nullopt;
      if (LexReference(t)) return std::nullopt;
      if (c == u'$') return Fail(i_, "malformed reference");
    }
    if (IsNameStart(c)) {
      size_t j = i_;
      while (IsNameChar(At(j))) ++j;
      std::u16string name(s_.substr(i_, j - i_));
      if (At(j) == u'!') {
        t->kind = Tok::Sheet;
        t->text = std::move(name);
        i_ = j + 1;
        return std::nullopt;
      }
      if (At(j) == u'(') {
        t->kind = Tok::Func;
        t->text = ToUpper(name);
        i_ = j + 1;
        return std::nullopt;
      }
      if (CompareTextNoCase(name, u"TRUE") == 0 || CompareTextNoCase(name, u"FALSE") == 0) {
        t->kind = Tok::Bool;
        t->boolean = FoldUpper(name[0]) == u'T';
      } else {
        t->kind = Tok::Name;
        t->text = std::move(name);
      }
      i_ = j;
      return std::nullopt;
    }
    ++i_;
    switch (c) {
      case u'+': t->kind = Tok::Plus; break;
      case u'-': t->kind = Tok::Minus; break;
      case u'*': t->kind = Tok::Star; break;
      case u'/': t->kind = Tok::Slash; break;
      case u'^': t->kind = Tok::Caret; break;
      case u'&': t->kind = Tok::Amp; break;
      case u'=': t->kind = Tok::Eq; break;
      case u'%': t->kind = Tok::Percent; break;
      case u':': t->kind = Tok::Colon; break;
      case u'(': t->kind = Tok::LParen; break;
      case u')': t->kind = Tok::RParen; break;
      case u',': t->kind = Tok::Comma; break;
      case u';': t->kind = Tok::Semicolon; break;
      case u'{': t->kind = Tok::LBrace; break;
      case u'}': t->kind = Tok::RBrace; break;
      case u'<':
        if (At(i_) == u'=') {
          t->kind = Tok::Le;
          ++i_;
        } else if (At(i_) == u'>') {
          t->kind = Tok::Ne;
          ++i_;
        } else {
          t->kind = Tok::Lt;
        }
        break;
      case u'>':
        if (At(i_) == u'=') {
          t->kind = Tok::Ge;
          ++i_;
        } else {
          t->kind = Tok::Gt;
        }
        break;
      default:
        return Fail(i_ - 1, "unexpected character");
    }
    return std::nullopt;
  }

  std::u16string_view s_;
  size_t i_ = 0;
};

// Thrown inside the parser only; ParseFormula turns it into a ParseResult.
struct ParseError {
  Failure failure;
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, Formula* f) : t_(std::move(tokens)), f_(f) {}

  int32_t ParseAll() {
    const int32_t root = ParseExpr();
    if (Peek().kind != Tok::End) Fail("unexpected text after the formula");
    return root;
  }

 private:
  const Token& Peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
  const Token& Take() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }
  bool Accept(Tok k) {
    if (Peek().kind != k) return false;
    ++p_;
    return true;
  }
  [[noreturn]] void Fail(std::string msg, ParseStatus st = ParseStatus::SyntaxError) const {
    throw ParseError{Failure{st, Peek().pos, std::move(msg)}};
  }
  void Expect(Tok k, const char* what) {
    if (!Accept(k)) Fail(std::string("expected ") + what);
  }

  int32_t Add(Node n) {
    int depth = 0;
    if (n.a >= 0) depth = std::max(depth, static_cast<int>(f_->nodes[n.a].depth));
    if (n.b >= 0) depth = std::max(depth, static_cast<int>(f_->nodes[n.b].depth));
    for (int32_t i = 0; i < n.arg_count; ++i) {
      depth = std::max(depth, static_cast<int>(f_->nodes[f_->args[n.first_arg + i]].depth));
    }
    if (depth + 1 > kMaxTreeDepth) Fail("formula is nested too deeply", ParseStatus::TooComplex);
    n.depth = static_cast<uint16_t>(depth + 1);
    f_->nodes.push_back(std::move(n));
    return static_cast<int32_t>(f_->nodes.size() - 1);
  }
  int32_t AddUnary(NodeKind k, int32_t a) {
    Node n;
    n.kind = k;
    n.a = a;
    return Add(std::move(n));
  }
  int32_t AddBinary(NodeKind k, BinaryOp op, int32_t a, int32_t b) {
    Node n;
    n.kind = k;
    n.op = op;
    n.a = a;
    n.b = b;
    return Add(std::move(n));
  }
  int32_t AddText(std::u16string s) {
    f_->texts.push_back(std::move(s));
    return static_cast<int32_t>(f_->texts.size() - 1);
  }

  struct NestGuard {
    explicit NestGuard(Parser* p) : p(p) {
      if (++p->nest_ > kMaxNesting) p->Fail("formula is nested too deeply", ParseStatus::TooComplex);
    }
    ~NestGuard() { --p->nest_; }
    Parser* p;
  };

  int32_t ParseExpr() { return ParseComparison(); }

  int32_t ParseComparison() {
    int32_t left = ParseConcat();
    while (true) {
      BinaryOp op;
      switch (Peek().kind) {
        case Tok::Eq: op = BinaryOp::Eq; break;
        case Tok::Ne: op = BinaryOp::Ne; break;
        case Tok::Lt: op = BinaryOp::Lt; break;
        case Tok::Le: op = BinaryOp::Le; break;
        case Tok::Gt: op = BinaryOp::Gt; break;
        case Tok::Ge: op = BinaryOp::Ge; break;
        default: return left;
      }
      ++p_;
      left = AddBinary(NodeKind::Binary, op, left, ParseConcat());
    }
  }
  int32_t ParseConcat() {
    int32_t left = ParseAdditive();
    while (Accept(Tok::Amp)) left = AddBinary(NodeKind::Binary, BinaryOp::Concat, left, ParseAdditive());
    return left;
  }
  int32_t ParseAdditive() {
    int32_t left = ParseMultiplicative();
    while (true) {
      if (Accept(Tok::Plus)) {
        left = AddBinary(NodeKind::Binary, BinaryOp::Add, left, ParseMultiplicative());
      } else if (Accept(Tok::Minus)) {
        left = AddBinary(NodeKind::Binary, BinaryOp::Sub, left, ParseMultiplicative());
      } else {
        return left;
      }
    }
  }
  int32_t ParseMultiplicative() {
    int32_t left = ParsePower();
    while (true) {
      if (Accept(Tok::Star)) {
        left = AddBinary(NodeKind::Binary, BinaryOp::Mul, left, ParsePower());
      } else if (Accept(Tok::Slash)) {
        left = AddBinary(NodeKind::Binary, BinaryOp::Div, left, ParsePower());
      } else {
        return left;
      }
    }
  }
  int32_t ParsePower() {
    int32_t left = ParsePostfix();
    while (Accept(Tok::Caret)) left = AddBinary(NodeKind::Binary, BinaryOp::Pow, left, ParsePostfix());
    return left;
  }
  int32_t ParsePostfix() {
    int32_t e = ParsePrefix();
    while (Accept(Tok::Percent)) e = AddUnary(NodeKind::Percent, e);
    return e;
  }
  int32_t ParsePrefix() {
    // Signs are collected in a loop so that "------1" costs no recursion.
    const size_t first = p_;
    while (Peek().kind == Tok::Minus || Peek().kind == Tok::Plus) ++p_;
    const size_t end = p_;
    int32_t e = ParseIntersection();
    for (size_t k = end; k > first; --k) {
      e = AddUnary(t_[k - 1].kind == Tok::Minus ? NodeKind::Negate : NodeKind::Plus, e);
    }
    return e;
  }

  // Nodes that can stand for a reference and so take part in reference operators.
  bool IsReferenceLike(int32_t n) const {
    switch (f_->nodes[n].kind) {
      case NodeKind::Reference:
      case NodeKind::Name:
      case NodeKind::Call:
      case NodeKind::Range:
      case NodeKind::Intersect:
      case NodeKind::Union:
        return true;
      default:
        return false;
    }
  }
  static bool StartsReference(const Token& t) {
    return t.kind == Tok::Ref || t.kind == Tok::Name || t.kind == Tok::Func || t.kind == Tok::Sheet ||
           t.kind == Tok::LParen;
  }

  int32_t ParseIntersection() {
    int32_t left = ParseRange();
    // A space between two references is the intersection operator.
    while (Peek().space_before && StartsReference(Peek()) && IsReferenceLike(left)) {
      left = AddBinary(NodeKind::Intersect, BinaryOp::Add, left, ParseRange());
    }
    return left;
  }
  int32_t ParseRange() {
    int32_t left = ParsePrimary();
    while (Peek().kind == Tok::Colon) {
      ++p_;
      left = AddBinary(NodeKind::Range, BinaryOp::Add, left, ParsePrimary());
    }
    return left;
  }

  int32_t ParseReferenceToken(int32_t sheetText) {
    const Token& t = Take();
    Node n;
    if (t.kind == Tok::Ref) {
      n.kind = NodeKind::Reference;
      n.ref = t.ref;
      n.ref.sheet_text = sheetText;
    } else if (t.kind == Tok::Name) {
      n.kind = NodeKind::Name;
      n.text = AddText(t.text);
      n.ref.sheet_text = sheetText;
    } else if (t.kind == Tok::Error && t.error == ErrorCode::Ref) {
      n.kind = NodeKind::Constant;
      n.constant = Value::Error(ErrorCode::Ref);
    } else {
      --p_;
      Fail("expected a reference after the sheet name");
    }
    return Add(std::move(n));
  }

  int32_t ParsePrimary() {
    const Token& t = Peek();
    Node n;
    switch (t.kind) {
      case Tok::Number:
        n.constant = Value::Number(t.number);
        ++p_;
        return Add(std::move(n));
      case Tok::String:
        n.constant = Value::String(t.text);
        ++p_;
        return Add(std::move(n));
      case Tok::Bool:
        n.constant = Value::Bool(t.boolean);
        ++p_;
        return Add(std::move(n));
      case Tok::Error:
        n.constant = Value::Error(t.error);
        ++p_;
        return Add(std::move(n));
      case Tok::Ref:
      case Tok::Name:
        return ParseReferenceToken(-1);
      case Tok::Sheet: {
        const int32_t sheet = AddText(Take().text);
        if (Peek().space_before) Fail("expected a reference after the sheet name");
        return ParseReferenceToken(sheet);
      }
      case Tok::Func:
        return ParseCall();
      case Tok::LParen: {
        NestGuard guard(this);
        ++p_;
        int32_t e = ParseExpr();
        while (Accept(Tok::Comma)) e = AddBinary(NodeKind::Union, BinaryOp::Add, e, ParseExpr());
        Expect(Tok::RParen, "')'");
        return e;
      }
      case Tok::LBrace:
        return ParseArray();
      case Tok::End:
        Fail("formula ends where a value was expected");
      default:
        Fail("expected a value");
    }
  }

  int32_t ParseCall() {
    NestGuard guard(this);
    const Token& t = Take();
    std::u16string_view name = t.text;
    Node n;
    n.kind = NodeKind::Call;
    n.func = FindFunction(name);
    if (n.func && n.func->is_volatile) f_->is_volatile = true;
    std::vector<int32_t> args;
    if (!Accept(Tok::RParen)) {
      while (true) {
        if (Peek().kind == Tok::Comma || Peek().kind == Tok::RParen) {
          Node m;
          m.kind = NodeKind::Missing;
          args.push_back(Add(std::move(m)));
        } else {
          args.push_back(ParseExpr());
        }
        if (Accept(Tok::Comma)) continue;
        Expect(Tok::RParen, "')' or ',' in the argument list");
        break;
      }
    }
    if (args.size() > 255) Fail("more than 255 arguments", ParseStatus::TooComplex);
    n.first_arg = static_cast<int32_t>(f_->args.size());
    n.arg_count = static_cast<int32_t>(args.size());
    f_->args.insert(f_->args.end(), args.begin(), args.end());
    return Add(std::move(n));
  }

  Value ParseArrayElement() {
    const Token& t = Peek();
    if (t.kind == Tok::Minus || t.kind == Tok::Plus) {
      const bool neg = t.kind == Tok::Minus;
      ++p_;
      if (Peek().kind != Tok::Number) Fail("expected a number in the array constant");
      const double v = Take().number;
      return Value::Number(neg ? -v : v);
    }
    switch (t.kind) {
      case Tok::Number: return Value::Number(Take().number);
      case Tok::String: return Value::String(Take().text);
      case Tok::Bool: return Value::Bool(Take().boolean);
      case Tok::Error: return Value::Error(Take().error);
      default: Fail("expected a constant in the array constant");
    }
  }

  int32_t ParseArray() {
    NestGuard guard(this);
    ++p_;  // '{'
    std::vector<std::vector<Value>> rows(1);
    while (true) {
      rows.back().push_back(ParseArrayElement());
      if (Accept(Tok::Comma)) continue;
      if (Accept(Tok::Semicolon)) {
        if (rows.back().size() != rows.front().size()) Fail("array constant rows differ in length");
        rows.emplace_back();
        continue;
      }
      Expect(Tok::RBrace, "'}'");
      break;
    }
    if (rows.back().size() != rows.front().size()) Fail("array constant rows differ in length");
    auto a = Value::NewArray(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    size_t k = 0;
    for (auto& r : rows) {
      for (auto& v : r) a->cells[k++] = std::move(v);
    }
    Node n;
    n.constant = Value::MakeArray(std::move(a));
    return Add(std::move(n));
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  int nest_ = 0;
  Formula* f_;
};

}  // namespace

ParseResult ParseFormula(std::u16string_view text) {
  ParseResult r;
  if (text.size() > kMaxFormulaLength) {
    r.status = ParseStatus::TooComplex;
    r.position = kMaxFormulaLength;
    r.message = "formula longer than 8192 characters";
    return r;
  }
  size_t start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  if (start < text.size() && text[start] == u'=') ++start;
  std::vector<Token> tokens;
  tokens.reserve(text.size() / 2 + 4);
  Lexer lexer(text.substr(start));
  auto fail = [&](const Failure& f) {
    r.status = f.status;
    r.position = f.pos + start;
    r.message = f.message;
    return r;
  };
  if (auto f = lexer.Run(&tokens)) return fail(*f);
  auto formula = std::make_shared<Formula>();
  formula->nodes.reserve(tokens.size() + 1);
  try {
    Parser parser(std::move(tokens), formula.get());
    formula->root = parser.ParseAll();
  } catch (const ParseError& e) {
    return fail(e.failure);
  }
  r.formula = std::move(formula);
  return r;
}

}  // namespace qg::formula
