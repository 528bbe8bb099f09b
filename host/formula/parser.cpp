// Recursive-descent parser over the tokens of a formula's shape (lexer.cpp). Precedence,
// tightest first, as Excel applies it:
//   reference operators ':'  ' ' (intersection)  ',' (union, only inside parentheses)
//   negation and unary plus, then '%', then '^', '*' '/', '+' '-', '&', comparisons.
// Negation binds tighter than '^', so -2^2 is 4; all binary operators are left-associative.
#include "host/formula/parser.h"

#include <algorithm>

#include "host/formula/functions.h"
#include "host/formula/shape.h"

namespace qg::formula {

namespace {

// Thrown inside the parser only; ParseShape turns it into a ShapeParse. A failure is reported
// at a token, not at a text offset, since every text of the shape shares it.
struct ParseError {
  ParseStatus status;
  size_t token;
  std::string message;
};

class Parser {
 public:
  Parser(const FormulaShape& shape, Formula* f) : shape_(shape), t_(shape.tokens), f_(f) {}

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
    throw ParseError{st, std::min(p_, t_.size() - 1), std::move(msg)};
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
  int32_t AddText(const Token& t) {
    f_->texts.emplace_back(shape_.text(t));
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

  // What follows a sheet name that is not part of a reference token: a defined name scoped to
  // that sheet (Sheet1!Rate) or #REF! (Sheet1!#REF!, a reference that was deleted).
  int32_t ParseQualifiedName(int32_t sheetText) {
    const Token& t = Take();
    Node n;
    if (t.kind == Tok::Name) {
      n.kind = NodeKind::Name;
      n.text = AddText(t);
      n.sheet_text = sheetText;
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
        n.constant = Value::String(std::u16string(shape_.text(t)));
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
        n.kind = NodeKind::Reference;
        n.slot = t.slot;
        ++p_;
        return Add(std::move(n));
      case Tok::Name:
        n.kind = NodeKind::Name;
        n.text = AddText(t);
        ++p_;
        return Add(std::move(n));
      case Tok::Sheet: {
        // The lexer has joined a sheet name to the reference right after it; what remains is a
        // sheet name before a defined name, #REF!, or nothing that may follow it.
        const int32_t sheet = AddText(Take());
        if (Peek().space_before) Fail("expected a reference after the sheet name");
        return ParseQualifiedName(sheet);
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
    const std::u16string_view name = shape_.text(t);
    Node n;
    n.kind = NodeKind::Call;
    n.func = FindFunction(name);
    if (n.func && n.func->is_volatile) f_->is_volatile = true;
    if (!n.func) n.text = AddText(t);  // the name, for the note of a missing function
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
      case Tok::String: return Value::String(std::u16string(shape_.text(Take())));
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

  const FormulaShape& shape_;
  const std::vector<Token>& t_;
  size_t p_ = 0;
  int nest_ = 0;
  Formula* f_;
};

}  // namespace

ShapeParse ParseShape(const FormulaShape& shape) {
  ShapeParse r;
  auto formula = std::make_shared<Formula>();
  formula->nodes.reserve(shape.tokens.size() + 1);
  try {
    Parser parser(shape, formula.get());
    formula->root = parser.ParseAll();
  } catch (const ParseError& e) {
    r.status = e.status;
    r.error_token = e.token;
    r.message = e.message;
    return r;
  }
  r.formula = std::move(formula);
  return r;
}

ParseResult BindShape(const ShapeParse& parse, const FormulaShape& shape) {
  ParseResult r;
  r.status = parse.status;
  if (parse.status == ParseStatus::Ok) {
    r.formula = parse.formula;
    r.refs = shape.refs;
  } else {
    r.position = shape.tokens[std::min(parse.error_token, shape.tokens.size() - 1)].pos;
    r.message = parse.message;
  }
  return r;
}

ParseResult ParseFormula(std::u16string_view text) {
  FormulaShape shape;
  shape.tokens.reserve(std::min(text.size(), kMaxFormulaLength) / 2 + 4);
  if (auto f = LexFormula(text, &shape)) {
    ParseResult r;
    r.status = f->status;
    r.position = f->pos;
    r.message = f->message;
    return r;
  }
  return BindShape(ParseShape(shape), shape);
}

}  // namespace qg::formula
