// The lexer, and the shape of a formula text that the parse cache is keyed by.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "host/formula/context.h"
#include "host/formula/shape.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'\\' || c >= 0x80; }
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || IsDigit(c) || c == u'.' || c == u'?';
}

class Lexer {
 public:
  // Lexes `s`, which starts at offset `base` of the whole text, into `shape`.
  Lexer(std::u16string_view s, size_t base, FormulaShape* shape, LexMode mode)
      : s_(s), base_(base), shape_(shape), mode_(mode) {}

  // Splits the whole text into tokens (the last one is End) and its references. A sheet name
  // directly followed by a reference becomes part of that reference's token.
  std::optional<LexFailure> Run() {
    std::vector<Token>* out = &shape_->tokens;
    std::vector<RefSpec>* refs = &shape_->refs;
    while (true) {
      Token t;
      const size_t before = i_;
      while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
      t.space_before = i_ > before;
      t.pos = base_ + i_;
      if (i_ >= s_.size()) {
        t.kind = Tok::End;
        out->push_back(std::move(t));
        return std::nullopt;
      }
      if (auto f = Next(&t)) {
        f->pos += base_;
        return f;
      }
      t.end = base_ + i_;
      if (t.kind == Tok::Ref) {
        if (!t.space_before && !out->empty() && out->back().kind == Tok::Sheet) {
          ref_.sheet = shape_->text(out->back());
          t.pos = out->back().pos;
          t.space_before = out->back().space_before;
          out->pop_back();
        }
        t.slot = static_cast<int32_t>(refs->size());
        refs->push_back(ref_);
        ref_.sheet.clear();
      }
      out->push_back(std::move(t));
    }
  }

 private:
  static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
  char16_t At(size_t k) const { return k < s_.size() ? s_[k] : 0; }
  static LexFailure Fail(size_t pos, const char* msg) {
    return LexFailure{ParseStatus::SyntaxError, pos, msg};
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
      ref_.row1 = ref_.row2 = r1;
      ref_.col1 = ref_.col2 = c1;
      if (At(e) == u':') {
        int r2 = 0, c2 = 0;
        const size_t e2 = ReadCell(e + 1, &r2, &c2);
        if (e2 != e + 1 && RefBoundary(e2)) {
          SetArea(r1, c1, r2, c2);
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
        SetArea(1, ca, kMaxRows, cb);
        ref_.whole_cols = true;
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
    SetArea(ra, 1, rb, kMaxCols);
    ref_.whole_rows = true;
    i_ = e2;
    return true;
  }

  void SetArea(int r1, int c1, int r2, int c2) {
    ref_.row1 = std::min(r1, r2);
    ref_.row2 = std::max(r1, r2);
    ref_.col1 = std::min(c1, c2);
    ref_.col2 = std::max(c1, c2);
  }

  std::optional<LexFailure> LexNumber(Token* t) {
    size_t j = i_;
    // A whole number of up to 15 digits is exactly the double of its value; anything else goes
    // through from_chars.
    uint64_t whole = 0;
    while (IsDigit(At(j)) && j - i_ < 15) whole = whole * 10 + (At(j++) - u'0');
    if (j > i_ && !IsDigit(At(j)) && At(j) != u'.' && At(j) != u'e' && At(j) != u'E') {
      if (IsNameChar(At(j))) return Fail(j, "unexpected character after a number");
      t->kind = Tok::Number;
      t->number = static_cast<double>(whole);
      i_ = j;
      return std::nullopt;
    }
    std::string digits;
    j = i_;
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

  std::optional<LexFailure> Next(Token* t) {
    const char16_t c = s_[i_];
    if (IsDigit(c) || (c == u'.' && IsDigit(At(i_ + 1)))) {
      if (IsDigit(c) && LexRowRange(t)) return std::nullopt;
      return LexNumber(t);
    }
    if (c == u'"') {
      BeginText(t);
      size_t j = i_ + 1;
      while (true) {
        if (j >= s_.size()) return Fail(i_, "text without closing '\"'");
        if (s_[j] == u'"') {
          if (At(j + 1) == u'"') {
            shape_->chars.push_back(u'"');
            j += 2;
            continue;
          }
          break;
        }
        shape_->chars.push_back(s_[j++]);
      }
      EndText(t);
      if (t->text_size > 255) {
        return LexFailure{ParseStatus::TooComplex, i_, "text constant longer than 255 characters"};
      }
      t->kind = Tok::String;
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
      BeginText(t);
      size_t j = i_ + 1;
      while (true) {
        if (j >= s_.size()) return Fail(i_, "sheet name without closing quote");
        if (s_[j] == u'\'') {
          if (At(j + 1) == u'\'') {
            shape_->chars.push_back(u'\'');
            j += 2;
            continue;
          }
          break;
        }
        shape_->chars.push_back(s_[j++]);
      }
      EndText(t);
      if (At(j + 1) != u'!') return Fail(j + 1, "expected '!' after a quoted sheet name");
      if (t->text_size == 0) return Fail(i_, "empty sheet name");
      t->kind = Tok::Sheet;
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
      const std::u16string_view name = s_.substr(i_, j - i_);
      if (At(j) == u'!') {
        t->kind = Tok::Sheet;
        SetText(t, name);
        i_ = j + 1;
        return std::nullopt;
      }
      if (At(j) == u'(') {
        t->kind = Tok::Func;
        BeginText(t);
        for (char16_t ch : name) shape_->chars.push_back(FoldUpper(ch));
        EndText(t);
        i_ = j + 1;
        return std::nullopt;
      }
      if (CompareTextNoCase(name, u"TRUE") == 0 || CompareTextNoCase(name, u"FALSE") == 0) {
        t->kind = Tok::Bool;
        t->boolean = FoldUpper(name[0]) == u'T';
      } else {
        t->kind = Tok::Name;
        SetText(t, name);
      }
      i_ = j;
      return std::nullopt;
    }
    if (c == u'[' && mode_ == LexMode::kRender) return LexBracket(t);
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

  // A bracketed part up to its matching "]"; inside it "'" escapes the next character.
  std::optional<LexFailure> LexBracket(Token* t) {
    int depth = 0;
    size_t j = i_;
    while (j < s_.size()) {
      const char16_t ch = s_[j++];
      if (ch == u'\'' && j < s_.size()) {
        ++j;
      } else if (ch == u'[') {
        ++depth;
      } else if (ch == u']' && --depth == 0) {
        t->kind = Tok::Bracket;
        i_ = j;
        return std::nullopt;
      }
    }
    return Fail(i_, "'[' without its ']'");
  }

  // A token's text is appended to the shape's chars between BeginText and EndText.
  void BeginText(Token* t) const { t->text_begin = static_cast<uint32_t>(shape_->chars.size()); }
  void EndText(Token* t) const {
    t->text_size = static_cast<uint32_t>(shape_->chars.size() - t->text_begin);
  }
  void SetText(Token* t, std::u16string_view text) const {
    BeginText(t);
    shape_->chars.append(text);
    EndText(t);
  }

  std::u16string_view s_;
  size_t base_;
  FormulaShape* shape_;
  LexMode mode_;
  size_t i_ = 0;
  RefSpec ref_;  // the reference of the Ref token being read
};

// Appends the token to the shape's key: its kind (with a flag for a space before it, which
// the intersection operator reads) and whatever else the parser reads of it. A Ref adds
// nothing more: its reference is the text's binding of the slot, not part of the shape.
void AppendKey(const FormulaShape& shape, const Token& t, std::u16string* key) {
  key->push_back(static_cast<char16_t>(static_cast<unsigned>(t.kind) | (t.space_before ? 0x100u : 0u)));
  switch (t.kind) {
    case Tok::Number: {
      const uint64_t bits = std::bit_cast<uint64_t>(t.number);
      for (int k = 0; k < 4; ++k) key->push_back(static_cast<char16_t>(bits >> (16 * k)));
      break;
    }
    case Tok::Bool:
      key->push_back(t.boolean ? u'1' : u'0');
      break;
    case Tok::Error:
      key->push_back(static_cast<char16_t>(t.error));
      break;
    case Tok::String:
    case Tok::Name:
    case Tok::Func:
    case Tok::Sheet:
      // Lengths stay below kMaxFormulaLength, so one unit holds them.
      key->push_back(static_cast<char16_t>(t.text_size));
      key->append(shape.text(t));
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<LexFailure> LexFormula(std::u16string_view text, FormulaShape* out, LexMode mode) {
  out->tokens.clear();
  out->refs.clear();
  out->chars.clear();
  out->key.clear();
  if (text.size() > kMaxFormulaLength) {
    return LexFailure{ParseStatus::TooComplex, kMaxFormulaLength, "formula longer than 8192 characters"};
  }
  size_t start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  if (start < text.size() && text[start] == u'=') ++start;
  Lexer lexer(text.substr(start), start, out, mode);
  if (auto f = lexer.Run()) return f;
  for (const Token& t : out->tokens) AppendKey(*out, t, &out->key);
  return std::nullopt;
}

}  // namespace qg::formula
