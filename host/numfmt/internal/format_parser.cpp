// Parses a number format code into sections and tokens (see format_code.h).
//
// The code is split at ';' outside quotes, brackets and escapes. Each section is read into
// tokens; a second pass decides what the section formats (a number, a fraction, a scientific
// number, a date or time, a text, General) and resolves what depends on neighbours: whether m
// means months or minutes, whether a comma groups thousands, scales by 1000 or is a literal,
// where the fractional seconds are. A code that cannot be read (an unterminated quote or
// bracket, a trailing \ _ or *, a bad condition, more than four sections, more than 1024
// characters) yields valid = false and one General section, so every value still shows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "host/numfmt/internal/format_code.h"

namespace qg::numfmt::detail {
namespace {

// Counted in UTF-16 units; ParseFormatCode checks it before it splits or reads anything.
constexpr std::size_t kMaxCodeLength = 1024;

// Folds ASCII letters only, so keyword matching does not depend on a locale.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// `word` must already be lower case, since only `s` is folded. `at` must not exceed s.size(), or
// the unsigned subtraction wraps and the loop reads past the end.
bool StartsWithNoCase(std::u16string_view s, std::size_t at, std::u16string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(s[at + i]) != word[i]) return false;
  }
  return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view lowerWord) {
  return a.size() == lowerWord.size() && StartsWithNoCase(a, 0, lowerWord);
}

// One such token makes Analyze treat the whole section as a date, and AnalyzeDate looks for the
// nearest one to tell minutes from months. SubSecond is not listed because AnalyzeDate creates it
// later.
bool IsDateToken(TokenKind k) {
  switch (k) {
    case TokenKind::Year: case TokenKind::Month: case TokenKind::Day: case TokenKind::Hour:
    case TokenKind::Minute: case TokenKind::Second: case TokenKind::AmPm: case TokenKind::Elapsed:
      return true;
    default:
      return false;
  }
}

// The locale id of the part of a [$symbol-locale] tag after the '-': hexadecimal ("411",
// "F800", "2000804"), or a language tag of a CJK locale ("ja-JP", "zh-CN", "zh-TW"); 0 else.
std::uint32_t LocaleId(std::u16string_view s) {
  std::uint32_t id = 0;
  std::size_t i = 0;
  for (; i < s.size() && i < 8; ++i) {
    const char16_t c = Lower(s[i]);
    const int v = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (v < 0) break;
    id = id * 16 + static_cast<std::uint32_t>(v);
  }
  if (i == s.size() && i > 0) return id;
  static constexpr struct {
    std::u16string_view tag;
    std::uint32_t id;
  } kTags[] = {{u"ja", 0x411}, {u"ja-jp", 0x411}, {u"zh-cn", 0x804}, {u"zh-sg", 0x1004}, {u"zh-hans", 0x804},
               {u"zh-tw", 0x404}, {u"zh-hk", 0xC04}, {u"zh-mo", 0x1404}, {u"zh-hant", 0x404}};
  for (const auto& t : kTags)
    if (EqualsNoCase(s, t.tag)) return t.id;
  return 0;
}

struct SectionParser {
  Section section;
  int percents = 0;
  std::string error;
  // The en-US system date or time format of a [$-F800] or [$-F400] tag. Excel writes the
  // tag followed by that format spelled out; a tag alone stands for it.
  std::u16string_view systemFormat;

  bool Read(std::u16string_view s) {
    if (!Tokens(s)) return false;
    if (!systemFormat.empty()) {
      bool dates = std::any_of(section.tokens.begin(), section.tokens.end(),
                               [](const Token& t) { return IsDateToken(t.kind); });
      std::u16string_view system = systemFormat;
      systemFormat = {};
      // [$-F800] alone gains the tokens of dddd, mmmm d, yyyy, while [$-F800]yyyy keeps just its
      // year. The new tokens go behind those already read, such as a literal.
      if (!dates) return Tokens(system);
    }
    return true;
  }

  void Literal(std::u16string_view text) {
    if (text.empty()) return;
    // Plain characters arrive one at a time, so joining them here makes kg one token instead of
    // two.
    if (!section.tokens.empty() && section.tokens.back().kind == TokenKind::Literal) {
      section.tokens.back().text.append(text);
      return;
    }
    Token t;
    t.kind = TokenKind::Literal;
    t.text = std::u16string(text);
    section.tokens.push_back(std::move(t));
  }

  void Add(TokenKind kind, char16_t ch = 0, int count = 0, std::u16string text = {}) {
    Token t;
    t.kind = kind;
    t.ch = ch;
    t.count = count;
    t.text = std::move(text);
    section.tokens.push_back(std::move(t));
  }

  // One UTF-16 character, or a surrogate pair, at s[i]; its length in units.
  static std::size_t CharLength(std::u16string_view s, std::size_t i) {
    // `i` must lie inside `s`. An unpaired surrogate counts as one unit, so the caller still moves
    // forward.
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      return 2;
    }
    return 1;
  }

  bool Bracket(std::u16string_view content) {
    if (content.empty()) return true;
    char16_t first = content[0];
    if (first == u'$') {
      // [$symbol-locale]: the symbol is shown; the locale part is ignored, except the system
      // long-date (F800) and time (F400) codes, which stand for the en-US system formats.
      std::u16string_view rest = content.substr(1);
      std::size_t dash = rest.find(u'-');
      std::u16string_view symbol = rest.substr(0, dash);
      Literal(symbol);
      if (dash != std::u16string_view::npos) {
        std::u16string_view locale = rest.substr(dash + 1);
        if (section.locale == 0) section.locale = LocaleId(locale);
        if (locale.size() >= 4) {
          std::u16string_view tail = locale.substr(locale.size() - 4);
          if (EqualsNoCase(tail, u"f800")) systemFormat = u"dddd, mmmm d, yyyy";
          if (EqualsNoCase(tail, u"f400")) systemFormat = u"h:mm:ss AM/PM";
        }
      }
      return true;
    }
    if (first == u'<' || first == u'>' || first == u'=') return ConditionText(content);
    char16_t l = Lower(first);
    if (l == u'h' || l == u'm' || l == u's') {
      bool same = std::all_of(content.begin(), content.end(),
                              [l](char16_t c) { return Lower(c) == l; });
      if (same) {
        Add(TokenKind::Elapsed, l, static_cast<int>(content.size()));
        return true;
      }
    }
    static constexpr std::u16string_view kColours[] = {u"black", u"white", u"red", u"green",
                                                       u"blue", u"yellow", u"magenta", u"cyan"};
    for (int i = 0; i < 8; ++i) {
      if (EqualsNoCase(content, kColours[i])) {
        if (section.colorIndex == 0) section.colorIndex = i + 1;
        return true;
      }
    }
    if (StartsWithNoCase(content, 0, u"color")) {
      std::size_t i = 5;
      while (i < content.size() && content[i] == u' ') ++i;
      int n = 0;
      std::size_t digits = 0;
      while (i < content.size() && content[i] >= u'0' && content[i] <= u'9' && digits < 3) {
        n = n * 10 + (content[i] - u'0');
        ++i;
        ++digits;
      }
      if (digits > 0 && i == content.size() && n >= 1 && n <= 56) {
        if (section.colorIndex == 0) section.colorIndex = n;
        return true;
      }
    }
    if (StartsWithNoCase(content, 0, u"dbnum") && content.size() == 6 && content[5] >= u'1' &&
        content[5] <= u'9') {
      if (section.dbNum == 0) section.dbNum = static_cast<std::uint8_t>(content[5] - u'0');
      return true;
    }
    // Anything else ([NatNum1], calendar switches) changes nothing here and is skipped.
    return true;
  }

  bool ConditionText(std::u16string_view content) {
    Condition c;
    std::size_t i = 0;
    // The two-character operators must be tried first, or <=5 would be read as < with the value
    // text =5.
    if (content.substr(0, 2) == u"<=") { c.op = Condition::Op::Le; i = 2; }
    else if (content.substr(0, 2) == u">=") { c.op = Condition::Op::Ge; i = 2; }
    else if (content.substr(0, 2) == u"<>") { c.op = Condition::Op::Ne; i = 2; }
    else if (content[0] == u'<') { c.op = Condition::Op::Lt; i = 1; }
    else if (content[0] == u'>') { c.op = Condition::Op::Gt; i = 1; }
    else { c.op = Condition::Op::Eq; i = 1; }
    std::string ascii;
    for (; i < content.size(); ++i) {
      char16_t ch = content[i];
      if (ch == u' ') continue;
      if (ch > 0x7F) {
        error = "condition value is not a number";
        return false;
      }
      ascii.push_back(static_cast<char>(ch));
    }
    const char* b = ascii.data();
    const char* e = b + ascii.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
    if (!ascii.empty() && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, c.value);
    // p != e rejects trailing text, as in [>5x]; isfinite rejects inf and nan, which from_chars
    // reads as numbers.
    if (ascii.empty() || ec != std::errc() || p != e || !std::isfinite(c.value)) {
      error = "condition value is not a number";
      return false;
    }
    // A second condition must still parse, but the first one stays in force.
    if (section.condition.op == Condition::Op::None) section.condition = c;
    return true;
  }

  // Reads the tokens of a section text (also used for the system date formats).
  bool Tokens(std::u16string_view s) {
    // Tokens are appended to those already in the section. Cases that consume input end in
    // continue; the default case alone breaks out, to the letter handling below the switch.
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
      char16_t c = s[i];
      switch (c) {
        case u'"': {
          // A backslash has no special meaning inside quotes; the next quote ends the text.
          // ParseFormatCode splits by the same rule, and the two must agree, or a ';' could end a
          // section for one and be text for the other.
          std::size_t end = s.find(u'"', i + 1);
          if (end == std::u16string_view::npos) {
            error = "unterminated quoted text";
            return false;
          }
          Literal(s.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        case u'\\':
        case u'_':
        case u'*': {
          if (i + 1 >= n) {
            error = c == u'\\' ? "backslash at the end" : (c == u'_' ? "_ at the end" : "* at the end");
            return false;
          }
          std::size_t len = CharLength(s, i + 1);
          std::u16string_view x = s.substr(i + 1, len);
          if (c == u'\\') {
            Literal(x);
          } else if (c == u'_') {
            Add(TokenKind::Skip, x[0]);
          } else if (!section.hasFill) {
            // A section keeps its first fill only; a later * and its character are consumed
            // without leaving a token.
            section.hasFill = true;
            Add(TokenKind::Fill, x[0]);
          }
          i += 1 + len;
          continue;
        }
        case u'[': {
          std::size_t end = s.find(u']', i + 1);
          if (end == std::u16string_view::npos) {
            error = "unterminated [";
            return false;
          }
          if (!Bracket(s.substr(i + 1, end - i - 1))) return false;
          i = end + 1;
          continue;
        }
        case u'0': case u'#': case u'?':
          Add(TokenKind::Digit, c);
          ++i;
          continue;
        case u'.':
          Add(TokenKind::Point);
          ++i;
          continue;
        case u',':
          Add(TokenKind::Comma);
          ++i;
          continue;
        case u'%':
          // The sign is both shown and counted. The number, scientific and fraction analyses turn
          // the count into scale, 2 per sign, so 0.5 under 0% is scaled to 50.
          ++percents;
          Literal(u"%");
          ++i;
          continue;
        case u'E': case u'e':
          if (i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            Add(TokenKind::Exponent, c, s[i + 1] == u'+' ? 1 : 0);
            i += 2;
            continue;
          }
          Literal(s.substr(i, 1));
          ++i;
          continue;
        case u'/': {
          Add(TokenKind::Slash);
          ++i;
          // A digit from 1 to 9 directly after the bar starts a fixed denominator, while 0, # and
          // ? stay placeholders: ?/8 gives Denominator 8, ?/0 gives a Digit.
          if (i < n && s[i] >= u'1' && s[i] <= u'9') {
            long den = 0;
            while (i < n && s[i] >= u'0' && s[i] <= u'9') {
              // Digits past this limit are consumed but not added, which keeps den at 999999999 or
              // less and so within an int.
              if (den < 100000000) den = den * 10 + (s[i] - u'0');
              ++i;
            }
            Add(TokenKind::Denominator, 0, static_cast<int>(den));
          }
          continue;
        }
        case u'@':
          Add(TokenKind::TextValue);
          section.hasTextValue = true;
          ++i;
          continue;
        default:
          break;
      }
      char16_t l = Lower(c);
      if (l == u'g' && StartsWithNoCase(s, i, u"general")) {
        Add(TokenKind::General);
        i += 7;
        continue;
      }
      if (l == u'a') {
        // Matched as a whole, so that its slash does not become a fraction bar and its m does not
        // become a month.
        if (StartsWithNoCase(s, i, u"am/pm")) {
          Add(TokenKind::AmPm, 0, 0, u"AM/PM");
          i += 5;
          continue;
        }
        if (StartsWithNoCase(s, i, u"a/p")) {
          // Keeps the letters in the case the code uses, whereas AM/PM is stored in capitals
          // however it was written.
          Add(TokenKind::AmPm, 0, 0, std::u16string(s.substr(i, 3)));
          i += 3;
          continue;
        }
      }
      if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') {
        // A run of one letter is a single token: mmmm is one Month with count 4. Every m run
        // starts as Month here, and AnalyzeDate later turns some into Minute.
        std::size_t j = i;
        while (j < n && Lower(s[j]) == l) ++j;
        int count = static_cast<int>(j - i);
        TokenKind kind = l == u'y' ? TokenKind::Year
                       : l == u'm' ? TokenKind::Month
                       : l == u'd' ? TokenKind::Day
                       : l == u'h' ? TokenKind::Hour
                                   : TokenKind::Second;
        Add(kind, l, count);
        i = j;
        continue;
      }
      // Everything else shows as it is: $ - + ( ) : ! ^ & ' ~ { } < > = space, and letters
      // Excel would want quoted.
      std::size_t len = CharLength(s, i);
      Literal(s.substr(i, len));
      i += len;
    }
    return true;
  }
};

// `text` is passed by value, so a caller can hand in TokenSourceText(t): it is worked out before
// the kind changes.
void ToLiteral(Token& t, std::u16string text) {
  t.kind = TokenKind::Literal;
  t.text = std::move(text);
}

// Gives back the code text of a token that turned out to have no special role, so the Slash and
// Denominator of d/2024 show as /2024. A TextValue carries no text and yields an empty literal.
std::u16string TokenSourceText(const Token& t) {
  switch (t.kind) {
    case TokenKind::Digit: return std::u16string(1, t.ch);
    case TokenKind::Point: return u".";
    case TokenKind::Comma: return u",";
    case TokenKind::Slash: return u"/";
    case TokenKind::Exponent: return std::u16string(1, t.ch) + (t.count ? u"+" : u"-");
    case TokenKind::General: return u"General";
    case TokenKind::Denominator: {
      std::string d = std::to_string(t.count);
      return std::u16string(d.begin(), d.end());
    }
    default: return t.text;
  }
}

// Joins neighbouring literals, drops the TextValue tokens of numeric sections.
void Tidy(Section& s, bool keepTextValue) {
  std::vector<Token> out;
  out.reserve(s.tokens.size());
  for (Token& t : s.tokens) {
    if (t.kind == TokenKind::TextValue && !keepTextValue) continue;
    if (t.kind == TokenKind::Literal && !out.empty() && out.back().kind == TokenKind::Literal &&
        out.back().zone == t.zone) {
      out.back().text += t.text;
      continue;
    }
    out.push_back(std::move(t));
  }
  s.tokens = std::move(out);
}

void AnalyzeDate(Section& s) {
  s.kind = SectionKind::DateTime;
  auto& tk = s.tokens;
  // m and mm are minutes right after an hour or right before a second, and right after a second
  // when only a colon stands between them ("s:m" is seconds and minutes, as Excel shows it;
  // "ss m/d" keeps its month).
  for (std::size_t i = 0; i < tk.size(); ++i) {
    if (tk[i].kind != TokenKind::Month || tk[i].count > 2) continue;
    bool minute = false;
    std::u16string between;
    for (std::size_t j = i; j-- > 0;) {
      if (!IsDateToken(tk[j].kind)) {
        between.insert(0, tk[j].text.empty() ? std::u16string(1, tk[j].ch) : tk[j].text);
        continue;
      }
      const bool second = tk[j].kind == TokenKind::Second || (tk[j].kind == TokenKind::Elapsed && tk[j].ch == u's');
      minute = tk[j].kind == TokenKind::Hour || (tk[j].kind == TokenKind::Elapsed && tk[j].ch == u'h') ||
               (second && (between.empty() || between == u":"));
      break;
    }
    if (!minute) {
      for (std::size_t j = i + 1; j < tk.size(); ++j) {
        if (!IsDateToken(tk[j].kind)) continue;
        minute = tk[j].kind == TokenKind::Second || (tk[j].kind == TokenKind::Elapsed && tk[j].ch == u's');
        break;
      }
    }
    if (minute) tk[i].kind = TokenKind::Minute;
  }
  // Fractional seconds: a point followed by zeros, after the seconds.
  std::vector<Token> out;
  bool afterSeconds = false;
  for (std::size_t i = 0; i < tk.size(); ++i) {
    Token& t = tk[i];
    if (IsDateToken(t.kind)) {
      afterSeconds = t.kind == TokenKind::Second || (t.kind == TokenKind::Elapsed && t.ch == u's');
    }
    if (t.kind == TokenKind::Point && afterSeconds && i + 1 < tk.size() &&
        tk[i + 1].kind == TokenKind::Digit && tk[i + 1].ch == u'0') {
      int zeros = 0;
      std::size_t j = i + 1;
      while (j < tk.size() && tk[j].kind == TokenKind::Digit && tk[j].ch == u'0' && zeros < 3) {
        ++zeros;
        ++j;
      }
      Token sub;
      sub.kind = TokenKind::SubSecond;
      sub.count = zeros;
      out.push_back(sub);
      s.subSecondDigits = std::max(s.subSecondDigits, zeros);
      i = j - 1;
      continue;
    }
    switch (t.kind) {
      case TokenKind::Digit: case TokenKind::Point: case TokenKind::Comma: case TokenKind::Slash:
      case TokenKind::Exponent: case TokenKind::General: case TokenKind::Denominator:
        ToLiteral(t, TokenSourceText(t));
        break;
      case TokenKind::AmPm:
        s.hour12 = true;
        break;
      case TokenKind::Year: case TokenKind::Month: case TokenKind::Day:
        s.hasDate = true;
        break;
      default:
        break;
    }
    out.push_back(std::move(t));
  }
  s.tokens = std::move(out);
  Tidy(s, false);
}

// Assigns digit parts in a number section and resolves commas.
void AnalyzeNumber(Section& s, int percents) {
  s.kind = SectionKind::Number;
  auto& tk = s.tokens;
  // Parts are assigned in a pass of their own, because the comma rules below need to know whether
  // the placeholder after a comma is an integer one.
  bool afterPoint = false;
  for (Token& t : tk) {
    if (t.kind == TokenKind::Point) {
      // A second point is shown as text, and the digits behind it still count as fraction: 0.0.0
      // has fracDigits 2.
      if (afterPoint) ToLiteral(t, u".");
      afterPoint = true;
    } else if (t.kind == TokenKind::Digit) {
      t.part = afterPoint ? DigitPart::Fraction : DigitPart::Integer;
    } else if (t.kind == TokenKind::Slash || t.kind == TokenKind::Denominator ||
               t.kind == TokenKind::General) {
      ToLiteral(t, TokenSourceText(t));
    }
  }
  // A comma between integer placeholders groups thousands; commas right after a placeholder
  // or the point (and not followed by an integer placeholder) divide by 1000 each; any other
  // comma is shown.
  for (std::size_t i = 0; i < tk.size(); ++i) {
    if (tk[i].kind != TokenKind::Comma) continue;
    std::size_t j = i;
    while (j < tk.size() && tk[j].kind == TokenKind::Comma) ++j;
    // A run of commas is judged as a whole by its two neighbours, which lie outside the run and so
    // keep their kind while it is rewritten. In #,##0 the comma groups; 0,, gives scale -6; in
    // #,##0, the first comma groups and the last gives -3; in ,0 the comma is shown.
    const Token* prev = i > 0 ? &tk[i - 1] : nullptr;
    const Token* next = j < tk.size() ? &tk[j] : nullptr;
    bool prevDigit = prev && prev->kind == TokenKind::Digit;
    bool prevPlace = prevDigit || (prev && prev->kind == TokenKind::Point);
    bool nextInt = next && next->kind == TokenKind::Digit && next->part == DigitPart::Integer;
    for (std::size_t k = i; k < j; ++k) {
      if (prevDigit && prev->part == DigitPart::Integer && nextInt) {
        s.grouping = true;
        // A comma that groups or scales stays in the list as an empty literal, so it shows nothing
        // itself.
        tk[k].kind = TokenKind::Literal;
        tk[k].text.clear();
      } else if (prevPlace && !nextInt) {
        s.scale -= 3;
        tk[k].kind = TokenKind::Literal;
        tk[k].text.clear();
      } else {
        ToLiteral(tk[k], u",");
      }
    }
    i = j - 1;
  }
  // Added to what the commas left: 0,% has -3 from the comma and +2 from the sign, so scale is -1.
  s.scale += 2 * percents;
  for (const Token& t : tk) {
    if (t.kind != TokenKind::Digit) continue;
    if (t.part == DigitPart::Integer) {
      ++s.intDigits;
    } else {
      ++s.fracDigits;
      s.fracPattern.push_back(t.ch);
    }
  }
  Tidy(s, false);
}

void AnalyzeScientific(Section& s, int percents) {
  s.kind = SectionKind::Scientific;
  auto& tk = s.tokens;
  // The stage only moves forward, so digits cannot return to an earlier part, and a point or
  // exponent that comes too late is shown as text. ##0.0E+00 gives intDigits 3 with intHasHash
  // set, fracDigits 1 and expDigits 2.
  int stage = 0;  // 0 mantissa integer, 1 mantissa fraction, 2 exponent
  for (Token& t : tk) {
    switch (t.kind) {
      case TokenKind::Point:
        if (stage == 0) stage = 1;
        else ToLiteral(t, u".");
        break;
      case TokenKind::Exponent:
        if (stage < 2) stage = 2;
        else ToLiteral(t, TokenSourceText(t));
        break;
      case TokenKind::Digit:
        t.part = stage == 0 ? DigitPart::Integer : stage == 1 ? DigitPart::Fraction : DigitPart::Exponent;
        if (stage == 0) {
          ++s.intDigits;
          if (t.ch != u'0') s.intHasHash = true;
        } else if (stage == 1) {
          ++s.fracDigits;
          s.fracPattern.push_back(t.ch);
        } else {
          ++s.expDigits;
        }
        break;
      case TokenKind::Comma:
        // Commas neither group nor scale in a scientific section; they are emptied and show
        // nothing.
        t.kind = TokenKind::Literal;
        t.text.clear();
        break;
      case TokenKind::Slash: case TokenKind::Denominator: case TokenKind::General:
        ToLiteral(t, TokenSourceText(t));
        break;
      default:
        break;
    }
  }
  s.scale += 2 * percents;
  Tidy(s, false);
}

// A fraction section: [integer placeholders, the gap] numerator [text] '/' [text] denominator.
// The numerator is the last run of adjacent placeholders before the bar (text may stand
// between it and the bar: "#=/=#"); placeholders before it, apart from it, are the integer
// part (# ?/? and #-#-#\:#/#). The denominator is the first run of placeholders after the
// bar, or a number written there ("?/8").
bool AnalyzeFraction(Section& s, int percents) {
  auto& tk = s.tokens;
  auto isText = [](const Token& t) {
    return t.kind == TokenKind::Literal || t.kind == TokenKind::Skip || t.kind == TokenKind::Fill;
  };
  std::size_t slash = 0;
  while (slash < tk.size() && tk[slash].kind != TokenKind::Slash) ++slash;
  std::size_t numEnd = slash;
  while (numEnd > 0 && isText(tk[numEnd - 1])) --numEnd;
  std::size_t numStart = numEnd;
  while (numStart > 0 && tk[numStart - 1].kind == TokenKind::Digit) --numStart;
  if (numStart == numEnd) return false;  // no numerator: the bar is a literal
  std::size_t intEnd = numStart;         // just past the last integer placeholder
  while (intEnd > 0 && tk[intEnd - 1].kind != TokenKind::Digit) --intEnd;
  s.kind = SectionKind::Fraction;
  bool denominatorDone = false;
  for (std::size_t i = 0; i < tk.size(); ++i) {
    Token& t = tk[i];
    if (t.kind == TokenKind::Digit && t.ch == u'?') s.fractionHasQuestion = true;
    if (i < intEnd) {
      if (t.kind == TokenKind::Digit) {
        t.part = DigitPart::Integer;
        ++s.intDigits;
        s.lastIntegerCh = t.ch;
      } else if (t.kind == TokenKind::Comma) {
        bool between = i > 0 && tk[i - 1].kind == TokenKind::Digit && i + 1 < intEnd &&
                       tk[i + 1].kind == TokenKind::Digit;
        if (between) s.grouping = true;
        t.kind = TokenKind::Literal;
        t.text.clear();
        if (!between) t.text.push_back(u',');
      } else if (!isText(t)) {
        ToLiteral(t, TokenSourceText(t));
      }
    } else if (i < numStart) {
      if (!isText(t)) ToLiteral(t, TokenSourceText(t));
      if (intEnd > 0) t.zone = FractionZone::Gap;
    } else if (i < numEnd) {
      t.part = DigitPart::Numerator;
      t.zone = FractionZone::Body;
      if (s.numDigits == 0) s.firstNumeratorCh = t.ch;
      if (t.ch == u'0') s.numeratorHasZero = true;
      ++s.numDigits;
    } else if (i <= slash) {
      t.zone = FractionZone::Body;  // text up to the bar, and the bar
    } else if (!denominatorDone && t.kind == TokenKind::Denominator && s.denDigits == 0) {
      s.fixedDenominator = std::max(1, t.count);
      t.zone = FractionZone::Body;
      denominatorDone = true;
    } else if (!denominatorDone && t.kind == TokenKind::Digit) {
      t.part = DigitPart::DenominatorDigits;
      t.zone = FractionZone::Body;
      ++s.denDigits;
      s.denPattern.push_back(t.ch);
      denominatorDone = i + 1 >= tk.size() || tk[i + 1].kind != TokenKind::Digit;
    } else if (!denominatorDone && isText(t)) {
      t.zone = FractionZone::Body;  // text between the bar and the denominator
    } else if (!isText(t)) {
      ToLiteral(t, TokenSourceText(t));
    }
  }
  // Text after the bar that no denominator follows stays outside the fraction.
  if (!denominatorDone) {
    for (std::size_t i = slash + 1; i < tk.size(); ++i) tk[i].zone = FractionZone::Outside;
  }
  if (s.fixedDenominator == 0 && s.denDigits == 0) s.denDigits = 1;
  s.scale += 2 * percents;
  Tidy(s, false);
  return true;
}

// The order of the tests decides mixed codes. Dates come first because they also hold slashes,
// points and zeros, as in m/d/yyyy h:mm:ss.00. A slash that forms no fraction falls through to the
// later kinds.
void Analyze(Section& s, int percents) {
  bool date = false, exponent = false, general = false, digits = false, slash = false;
  for (const Token& t : s.tokens) {
    if (IsDateToken(t.kind)) date = true;
    if (t.kind == TokenKind::Exponent) exponent = true;
    if (t.kind == TokenKind::General) general = true;
    if (t.kind == TokenKind::Digit) digits = true;
    if (t.kind == TokenKind::Slash) slash = true;
  }
  if (date) {
    AnalyzeDate(s);
  } else if (exponent) {
    AnalyzeScientific(s, percents);
  } else if (slash && digits && AnalyzeFraction(s, percents)) {
    // done
  } else if (general) {
    s.kind = SectionKind::General;
    for (Token& t : s.tokens) {
      if (t.kind != TokenKind::General && t.kind != TokenKind::Literal && t.kind != TokenKind::Skip &&
          t.kind != TokenKind::Fill && t.kind != TokenKind::TextValue) {
        ToLiteral(t, TokenSourceText(t));
      }
    }
    Tidy(s, false);
    // Tested after Tidy, when only shown tokens are left. A colour bracket adds no token, so
    // [Red]General still counts as pure.
    s.pureGeneral = s.tokens.size() == 1 && s.tokens[0].kind == TokenKind::General;
  } else if (s.hasTextValue && !digits) {
    // An @ next to digit placeholders does not get here; such a section goes to AnalyzeNumber,
    // which drops the @.
    s.kind = SectionKind::Text;
    for (Token& t : s.tokens) {
      if (t.kind != TokenKind::TextValue && t.kind != TokenKind::Literal && t.kind != TokenKind::Skip &&
          t.kind != TokenKind::Fill) {
        ToLiteral(t, TokenSourceText(t));
      }
    }
    Tidy(s, true);
  } else {
    // Sections of literals alone, and empty ones, also end here, with all digit counts at 0.
    AnalyzeNumber(s, percents);
  }
}

FormatCode GeneralCode(std::string error) {
  FormatCode f;
  Section s;
  s.kind = SectionKind::General;
  s.pureGeneral = true;
  Token t;
  t.kind = TokenKind::General;
  s.tokens.push_back(t);
  f.sections.push_back(std::move(s));
  // Must run before the move below, which may leave `error` empty. An empty text thus means a
  // valid General code.
  f.valid = error.empty();
  f.error = std::move(error);
  return f;
}

// The numerals of each section with a [DBNum] tag: its own locale, else the first locale of
// the code. Literal digits of such a section are kept apart from the digits it writes.
void ResolveNumerals(FormatCode& f) {
  std::uint32_t codeLocale = 0;
  for (const Section& s : f.sections)
    if (s.locale != 0) {
      codeLocale = s.locale;
      break;
    }
  for (Section& s : f.sections) {
    if (s.dbNum == 0) continue;
    s.numerals.script = ScriptOfLocale(s.locale != 0 ? s.locale : codeLocale);
    s.numerals.style = s.dbNum;
    if (!s.numerals.active() || s.kind == SectionKind::DateTime) continue;  // dates convert by field
    for (Token& t : s.tokens) {
      if (t.kind != TokenKind::Literal) continue;
      for (char16_t& c : t.text)
        if (c >= u'0' && c <= u'9') c = static_cast<char16_t>(kProtectedDigit + (c - u'0'));
    }
  }
}

}  // namespace

bool Condition::Test(double x) const {
  switch (op) {
    case Op::None: return true;
    case Op::Lt: return x < value;
    case Op::Le: return x <= value;
    case Op::Gt: return x > value;
    case Op::Ge: return x >= value;
    // An exact comparison of doubles, with no tolerance.
    case Op::Eq: return x == value;
    case Op::Ne: return x != value;
  }
  return true;
}

bool Condition::OnlyNegative() const {
  switch (op) {
    // [<0] shuts out zero itself, so a limit of 0 qualifies; [<=0] and [=0] let zero pass, so
    // their limit must be below 0. The remaining operators let some value >= 0 through.
    case Op::Lt: return value <= 0;
    case Op::Le: case Op::Eq: return value < 0;
    default: return false;
  }
}

FormatCode ParseFormatCode(std::u16string_view code) {
  if (code.empty()) return GeneralCode({});
  if (code.size() > kMaxCodeLength) return GeneralCode("format code longer than 1024 characters");

  // Split into sections.
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char16_t c = code[i];
    if (c == u'"') {
      std::size_t end = code.find(u'"', i + 1);
      if (end == std::u16string_view::npos) return GeneralCode("unterminated quoted text");
      i = end;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (c == u'[') {
      std::size_t end = code.find(u']', i + 1);
      if (end == std::u16string_view::npos) return GeneralCode("unterminated [");
      i = end;
    } else if (c == u';') {
      parts.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(code.substr(start));
  if (parts.size() > 4) return GeneralCode("more than four sections");

  FormatCode f;
  for (std::u16string_view part : parts) {
    SectionParser p;
    if (!p.Read(part)) return GeneralCode(p.error);
    Analyze(p.section, p.percents);
    f.sections.push_back(std::move(p.section));
  }

  const int count = static_cast<int>(f.sections.size());
  if (count == 4) {
    f.textSection = 3;
  } else if (f.sections.back().kind == SectionKind::Text) {
    f.textSection = count - 1;
  }
  f.numericSections = f.textSection >= 0 ? std::min(f.textSection, 3) : count;
  ResolveNumerals(f);
  for (int i = 0; i < f.numericSections; ++i) {
    if (f.sections[static_cast<std::size_t>(i)].condition.op != Condition::Op::None) f.hasConditions = true;
  }
  return f;
}

}  // namespace qg::numfmt::detail
