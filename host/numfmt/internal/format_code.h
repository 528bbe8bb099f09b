// The parsed form of a number format code: up to four sections, each a list of tokens with
// the layout facts the renderers need. Built once per code by ParseFormatCode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/numfmt/internal/numerals.h"

namespace qg::numfmt::detail {

enum class TokenKind : std::uint8_t {
  Literal,     // `text` shown as is (quoted text, \x, $ - + ( ) : space, %, currency symbols)
  Skip,        // _x: a space as wide as `ch`
  Fill,        // *x: `ch` repeated to fill the cell
  Digit,       // digit placeholder `ch` ('0', '#' or '?') in part `part`
  Point,       // the decimal point
  Comma,       // ',' before analysis decides grouping, scaling or literal (gone afterwards)
  Exponent,    // 'E' or 'e' (`ch`) with the sign mode in `count` (1 "E+", 0 "E-")
  Slash,       // the fraction bar
  Denominator, // a fixed denominator `count` (written after the bar, "?/8")
  TextValue,   // @: the cell's text
  General,     // the word General
  Year,        // y.. (`count` letters; 1-2 two digits, 3+ four digits); also e (count 4)
  Month,       // m.. (1 m, 2 mm, 3 mmm, 4 mmmm, 5 mmmmm)
  Day,         // d.. (1 d, 2 dd, 3 ddd, 4+ dddd)
  Hour,        // h or hh
  Minute,      // m or mm standing for minutes
  Second,      // s or ss
  SubSecond,   // .0, .00, .000 after seconds (`count` digits)
  AmPm,        // AM/PM (`text` "AM/PM"), A/P or a/p (`text` the two letters, "A/P")
  Elapsed,     // [h] [mm] [ss]: `ch` 'h', 'm' or 's', `count` the number of letters
};

// The digit parts of a section.
enum class DigitPart : std::uint8_t { Integer, Fraction, Exponent, Numerator, DenominatorDigits };

// Where a token of a fraction section stands: elsewhere, between the integer placeholders and
// the numerator (the gap: the ':' of #\:?/?), or in the fraction itself (the numerator, what
// follows it up to the bar, the bar, what follows the bar up to the denominator, and the
// denominator).
enum class FractionZone : std::uint8_t { Outside, Gap, Body };

struct Token {
  TokenKind kind = TokenKind::Literal;
  char16_t ch = 0;
  DigitPart part = DigitPart::Integer;
  FractionZone zone = FractionZone::Outside;
  int count = 0;
  std::u16string text;
};

enum class SectionKind : std::uint8_t {
  Number,      // digit placeholders (or only literals)
  Scientific,  // with an exponent
  Fraction,    // with a fraction bar
  DateTime,    // dates, times, elapsed times
  Text,        // a text section (@ and literals)
  General,     // General, possibly with literals
};

struct Condition {
  enum class Op : std::uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };
  Op op = Op::None;
  double value = 0;
  bool Test(double x) const;
  // True when no value >= 0 passes the test ([<0], [<=-5], [=-1]).
  bool OnlyNegative() const;
};

struct Section {
  SectionKind kind = SectionKind::Number;
  std::vector<Token> tokens;
  Condition condition;          // op None when the section has none
  int colorIndex = 0;           // 0 none, else 1..56 (palette index)
  bool hasTextValue = false;    // contains @
  // Number, Scientific, Fraction
  int intDigits = 0;            // placeholders of the integer part (or mantissa)
  int fracDigits = 0;           // placeholders after the decimal point
  int expDigits = 0;            // placeholders of the exponent
  int numDigits = 0;            // numerator placeholders
  int denDigits = 0;            // denominator placeholders
  int fixedDenominator = 0;     // denominator written in the code, or 0
  bool grouping = false;        // thousands separators
  bool intHasHash = false;      // integer placeholders include '#' or '?' (engineering exponent)
  int scale = 0;                // power of ten applied to the value (+2 per %, -3 per scaling comma)
  std::u16string fracPattern;   // the fraction placeholder characters, left to right
  // Fraction: the last integer placeholder and the first numerator placeholder (0 when none),
  // whether the numerator has a '0' and whether any placeholder of the section is a '?'.
  char16_t lastIntegerCh = 0;
  char16_t firstNumeratorCh = 0;
  bool numeratorHasZero = false;
  bool fractionHasQuestion = false;
  std::u16string denPattern;    // the denominator placeholder characters, left to right
  // DateTime
  int subSecondDigits = 0;      // most fractional-second digits shown
  bool hour12 = false;          // AM/PM present
  bool hasDate = false;         // a year, month or day token
  bool pureGeneral = false;     // the section is the word General alone
  bool hasFill = false;
  // [DBNum1] .. [DBNum3] and the locale of a [$-xxx] tag (0 when none).
  std::uint8_t dbNum = 0;
  std::uint32_t locale = 0;
  Numerals numerals;            // how the section writes its digits (the tag with its locale)
};

struct FormatCode {
  std::vector<Section> sections;  // 1 to 4
  int textSection = -1;           // index of the section that formats text, or -1
  int numericSections = 1;        // sections that format numbers (before the text section)
  bool hasConditions = false;     // an explicit condition in a numeric section
  bool valid = true;
  std::string error;              // why the code was rejected (valid false)
};

// Parses a format code. Never fails: a code that cannot be parsed gives valid = false, an
// error text, and one General section.
FormatCode ParseFormatCode(std::u16string_view code);

}  // namespace qg::numfmt::detail
