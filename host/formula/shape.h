// A formula text split into its shape and its references: the tokens of the text, in which
// every cell or range reference (with its sheet qualifier) stands as a numbered slot, and the
// references themselves, slot by slot. "$C$5>5" and "$C$6>5" have one shape, so the parse
// cache parses it once and each text binds its own reference to the slot when evaluated.
// Internal to the formula library: parser.h and parse_cache.h are the entry points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/formula/ast.h"
#include "host/formula/parser.h"
#include "host/formula/value.h"

namespace qg::formula {

enum class Tok : uint8_t {
  End, Number, String, Bool, Error, Ref, Name, Func, Sheet,
  Plus, Minus, Star, Slash, Caret, Amp, Eq, Ne, Lt, Le, Gt, Ge, Percent, Colon,
  LParen, RParen, Comma, Semicolon, LBrace, RBrace,
  Bracket,  // [...] as structured and external references write it; only LexMode::kRender
};

// How LexFormula reads a text.
enum class LexMode : uint8_t {
  kEvaluate,  // the grammar the parser reads
  kRender,    // the same, and a bracketed part ("[Sales]", "[[#This Row],[Qty]]", "[1]") as one
              // Bracket token, so that a text can be written again token by token
};

// One token. Plain data: its text lives in FormulaShape::chars, so that lexing a text whose
// buffers are reused allocates nothing.
struct Token {
  Tok kind = Tok::End;
  bool space_before = false;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  int32_t slot = -1;        // Ref: index into FormulaShape::refs
  uint32_t text_begin = 0;  // String, Name, Func (upper-cased), Sheet: its text in
  uint32_t text_size = 0;   //   FormulaShape::chars
  size_t pos = 0;           // UTF-16 offset in the whole text (leading "=" included)
  size_t end = 0;           // offset just past the token (a Func token's "(" included)
  double number = 0;
};

// What made a text unreadable, and where (UTF-16 offset in the whole text).
struct LexFailure {
  ParseStatus status = ParseStatus::SyntaxError;
  size_t pos = 0;
  const char* message = "";  // a constant text
};

struct FormulaShape {
  std::vector<Token> tokens;  // the last one is End; a sheet-qualified reference is one Ref
  std::vector<RefSpec> refs;  // the text's references, by slot, in the order they are written
  std::u16string chars;       // the tokens' texts, one after another
  std::u16string key;         // the tokens as text, slots in place of references: equal keys,
                              // equal parses

  std::u16string_view text(const Token& t) const {
    return std::u16string_view(chars).substr(t.text_begin, t.text_size);
  }
};

// Splits `text` (with or without its leading "=", leading spaces allowed) into `out`, whose
// buffers are reused. Fails for a text beyond kMaxFormulaLength (TooComplex), a text constant
// beyond 255 characters (TooComplex) or characters that form no token (SyntaxError); the
// tokens before the failure stay in `out` (without End).
std::optional<LexFailure> LexFormula(std::u16string_view text, FormulaShape* out,
                                     LexMode mode = LexMode::kEvaluate);

// The parse of a shape, which every text of that shape shares.
struct ShapeParse {
  ParseStatus status = ParseStatus::Ok;
  std::shared_ptr<const Formula> formula;  // set when status is Ok
  size_t error_token = 0;                  // index of the token where the parse failed
  std::string message;                     // what was wrong
};

// Parses the tokens of `shape`. Depends on nothing but the tokens' kinds, constants and names,
// so that it holds for every text with the same key.
ShapeParse ParseShape(const FormulaShape& shape);

// The parse of one text from the parse of its shape: the shared formula, the text's own
// references, and a failure's position in this text.
ParseResult BindShape(const ShapeParse& parse, const FormulaShape& shape);

}  // namespace qg::formula
