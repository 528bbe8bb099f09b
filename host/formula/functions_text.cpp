// Text functions: LEN, TRIM, SEARCH, FIND, LEFT, RIGHT, MID, UPPER, LOWER, PROPER, EXACT,
// VALUE, TEXT, CONCATENATE, CONCAT, REPT, SUBSTITUTE, CHAR, CODE. Lengths and positions count
// UTF-16 units, as Excel does.
#include <cmath>

#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/number_format.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

// Limit, in UTF-16 units, tested by the functions that join or repeat text; a result of exactly
// 32767 units still fits and one more gives #VALUE!.
constexpr size_t kMaxText = 32767;

Operand FnLen(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  // On false, err holds the error that becomes the result; the other functions here use GetText,
  // GetNumber and GetCount the same way.
  if (!GetText(a[0], &s, &err)) return err;
  return Value::Number(static_cast<double>(s.size()));
}

// TRIM removes leading and trailing spaces and leaves one space between words; only U+0020
// counts as a space.
Operand FnTrim(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  if (!GetText(a[0], &s, &err)) return err;
  std::u16string out;
  out.reserve(s.size());
  bool pending = false;
  for (char16_t c : s) {
    if (c == u' ') {
      // Set only once out has text, so leading spaces leave no trace. The space is written when
      // the next word starts, so trailing ones are dropped too: "  a  b " gives "a b".
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(u' ');
    pending = false;
    out.push_back(c);
  }
  return Value::String(std::move(out));
}

// SEARCH(find, within, [start]) and FIND: the 1-based position of `find` in `within` from
// `start` on, or #VALUE!. SEARCH ignores case and takes wildcards; FIND does neither.
Operand SearchImpl(Evaluator& ev, std::span<Operand> a, bool search) {
  std::u16string find, within;
  Value err;
  if (!GetText(a[0], &find, &err) || !GetText(a[1], &within, &err)) return err;
  double start = 1;
  if (a.size() > 2 && !GetNumber(ev, a[2], &start, &err)) return err;
  start = std::trunc(start);
  // Truncated before the test, so 0.9 becomes 0 and fails. One past the end is allowed: for a text
  // of 3 units a start of 4 passes and 5 gives #VALUE!.
  if (start < 1 || start > static_cast<double>(within.size()) + 1) return Value::Error(ErrorCode::Value);
  const size_t from = static_cast<size_t>(start) - 1;
  if (find.empty()) return Value::Number(start);
  if (!search) {
    const size_t p = within.find(find, from);
    if (p == std::u16string::npos) return Value::Error(ErrorCode::Value);
    return Value::Number(static_cast<double>(p + 1));
  }
  if (!HasWildcards(find)) {
    // Both sides are upper-cased, then searched literally. The position found in the copy is
    // returned as one in within, so ToUpper must keep the number of units.
    const std::u16string f = ToUpper(find);
    const std::u16string w = ToUpper(within);
    const size_t p = w.find(f, from);
    if (p == std::u16string::npos) return Value::Error(ErrorCode::Value);
    return Value::Number(static_cast<double>(p + 1));
  }
  const std::u16string_view w(within);
  for (size_t p = from; p < within.size(); ++p) {
    if (WildcardMatch(find, w.substr(p), false)) return Value::Number(static_cast<double>(p + 1));
  }
  return Value::Error(ErrorCode::Value);
}
Operand FnSearch(Evaluator& ev, std::span<Operand> a) { return SearchImpl(ev, a, true); }
Operand FnFind(Evaluator& ev, std::span<Operand> a) { return SearchImpl(ev, a, false); }

// A count argument (LEFT, RIGHT, MID, REPT): truncated, negative gives #VALUE!.
bool GetCount(Evaluator& ev, std::span<Operand> a, size_t i, double dflt, size_t* out, Value* err) {
  double n = dflt;
  if (i < a.size() && !GetNumber(ev, a[i], &n, err)) return false;
  // Truncating before the sign test makes -0.5 a count of 0, not an error. The cap of 1e9 below
  // keeps the cast to size_t in range for a count such as 1E+300.
  n = std::trunc(n);
  if (n < 0) {
    *err = Value::Error(ErrorCode::Value);
    return false;
  }
  *out = n > 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(n);
  return true;
}

Operand FnLeft(Evaluator& ev, std::span<Operand> a) {
  std::u16string s;
  size_t n;
  Value err;
  if (!GetText(a[0], &s, &err) || !GetCount(ev, a, 1, 1, &n, &err)) return err;
  return Value::String(s.substr(0, n));
}

Operand FnRight(Evaluator& ev, std::span<Operand> a) {
  std::u16string s;
  size_t n;
  Value err;
  if (!GetText(a[0], &s, &err) || !GetCount(ev, a, 1, 1, &n, &err)) return err;
  // Needed before the subtraction: size_t is unsigned, so with 3 units and n = 5 s.size() - n
  // would wrap to a huge offset and substr would throw.
  if (n >= s.size()) return Value::String(std::move(s));
  return Value::String(s.substr(s.size() - n));
}

Operand FnMid(Evaluator& ev, std::span<Operand> a) {
  std::u16string s;
  size_t n;
  double start;
  Value err;
  if (!GetText(a[0], &s, &err) || !GetNumber(ev, a[1], &start, &err) || !GetCount(ev, a, 2, 0, &n, &err)) {
    return err;
  }
  start = std::trunc(start);
  if (start < 1) return Value::Error(ErrorCode::Value);
  // A start past the end is empty text, not an error, and returning here keeps substr from
  // throwing. MID("abc",3,5) gets through and gives "c".
  if (start > static_cast<double>(s.size())) return Value::String(u"");
  return Value::String(s.substr(static_cast<size_t>(start) - 1, n));
}

Operand FnUpper(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  if (!GetText(a[0], &s, &err)) return err;
  return Value::String(ToUpper(s));
}

Operand FnLower(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  if (!GetText(a[0], &s, &err)) return err;
  return Value::String(ToLower(s));
}

// PROPER: upper case for a letter that follows a non-letter, lower case for the others.
Operand FnProper(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  if (!GetText(a[0], &s, &err)) return err;
  bool afterLetter = false;
  for (auto& c : s) {
    // A unit is a letter when its two case forms differ, so digits, apostrophes and scripts
    // without case all start a new word: "it's 2nd" becomes "It'S 2Nd".
    const bool letter = FoldUpper(c) != FoldLower(c);
    c = letter ? (afterLetter ? FoldLower(c) : FoldUpper(c)) : c;
    afterLetter = letter;
  }
  return Value::String(std::move(s));
}

Operand FnExact(Evaluator&, std::span<Operand> a) {
  std::u16string x, y;
  Value err;
  if (!GetText(a[0], &x, &err) || !GetText(a[1], &y, &err)) return err;
  return Value::Bool(x == y);
}

// VALUE: text that reads as a number (also dates and times); numbers pass; TRUE is #VALUE!.
Operand FnValue(Evaluator& ev, std::span<Operand> a) {
  const Value& v = a[0].value;
  if (v.is_bool()) return Value::Error(ErrorCode::Value);
  return CoerceNumber(v, ev.dates());
}

// TEXT(value, format): the number formatted by the context's number formats, or by the small
// built-in formatter; text that is no number comes back unchanged.
Operand FnText(Evaluator& ev, std::span<Operand> a) {
  std::u16string format;
  Value err;
  if (!GetText(a[1], &format, &err)) return err;
  const Value& v = a[0].value;
  if (v.is_error()) return v;
  if (v.is_bool()) return Value::String(v.boolean() ? u"TRUE" : u"FALSE");
  // Stays 0 for a value that is neither text nor a number, so a blank is formatted as zero.
  double x = 0;
  if (v.is_string()) {
    const auto d = TextToNumber(v.string(), ev.dates());
    if (!d) return v;
    x = *d;
  } else if (v.is_number()) {
    x = v.number();
  }
  // An empty optional passes the work on to BasicNumberFormat, which in turn refuses, for example,
  // a format with three sections; if both decline, the result is #VALUE!.
  if (auto s = ev.context().FormatNumber(x, format)) return Value::String(std::move(*s));
  if (auto s = BasicNumberFormat(x, format)) return Value::String(std::move(*s));
  return Value::Error(ErrorCode::Value);
}

Operand FnConcatenate(Evaluator&, std::span<Operand> a) {
  std::u16string out;
  Value err;
  for (const Operand& o : a) {
    std::u16string s;
    if (!GetText(o, &s, &err)) return err;
    out += s;
    if (out.size() > kMaxText) return Value::Error(ErrorCode::Value);
  }
  return Value::String(std::move(out));
}

// CONCAT also takes ranges and arrays, joining their non-blank values.
Operand FnConcat(Evaluator& ev, std::span<Operand> a) {
  std::u16string out;
  Value err;
  bool failed = false;
  for (const Operand& o : a) {
    // The lambda cannot return from FnConcat itself, so it leaves the error in err, sets failed
    // and returns false to end the walk; the test after the call then skips the remaining
    // arguments.
    ev.ForEachValue(o, [&](const Value& v, bool) {
      const Value t = CoerceText(v);
      if (t.is_error() || out.size() + t.string().size() > kMaxText) {
        err = t.is_error() ? t : Value::Error(ErrorCode::Value);
        failed = true;
        return false;
      }
      out += t.string();
      return true;
    });
    if (failed) return err;
  }
  return Value::String(std::move(out));
}

Operand FnRept(Evaluator& ev, std::span<Operand> a) {
  std::u16string s;
  size_t n;
  Value err;
  if (!GetText(a[0], &s, &err) || !GetCount(ev, a, 1, 0, &n, &err)) return err;
  // Dividing avoids an overflow in s.size() * n, and the empty test avoids a division by zero. For
  // "ab" the quotient is 16383, so 16383 copies pass and 16384 do not.
  if (!s.empty() && n > kMaxText / s.size()) return Value::Error(ErrorCode::Value);
  std::u16string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return Value::String(std::move(out));
}

// SUBSTITUTE(text, old, new, [instance]): every occurrence, or only the given one.
Operand FnSubstitute(Evaluator& ev, std::span<Operand> a) {
  std::u16string s, from, to;
  Value err;
  if (!GetText(a[0], &s, &err) || !GetText(a[1], &from, &err) || !GetText(a[2], &to, &err)) return err;
  double instance = 0;
  if (a.size() > 3) {
    if (!GetNumber(ev, a[3], &instance, &err)) return err;
    instance = std::trunc(instance);
    if (instance < 1) return Value::Error(ErrorCode::Value);
  }
  // find would report an empty string at pos each time without moving on, and the loop below would
  // not advance.
  if (from.empty()) return Value::String(std::move(s));
  std::u16string out;
  size_t pos = 0, count = 0;
  while (true) {
    // Searches the source text, never the output, and resumes after the match, so replacements are
    // not searched again: "aaa" with "aa" replaced by "b" gives "ba".
    const size_t p = s.find(from, pos);
    if (p == std::u16string::npos) break;
    ++count;
    out.append(s, pos, p - pos);
    out += (instance == 0 || static_cast<double>(count) == instance) ? to : from;
    pos = p + from.size();
    if (out.size() > kMaxText) return Value::Error(ErrorCode::Value);
  }
  out.append(s, pos, std::u16string::npos);
  return Value::String(std::move(out));
}

// Windows-1252 units 0x80..0x9F, the character set of CHAR and CODE.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

Operand FnChar(Evaluator& ev, std::span<Operand> a) {
  double n;
  Value err;
  if (!GetNumber(ev, a[0], &n, &err)) return err;
  n = std::trunc(n);
  if (n < 1 || n > 255) return Value::Error(ErrorCode::Value);
  const int code = static_cast<int>(n);
  // Only 0x80..0x9F differ from Unicode in this code page; other codes are their own unit.
  // CHAR(128) takes entry 0, 0x20AC.
  const char16_t c = (code >= 0x80 && code < 0xA0) ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
  return Value::String(std::u16string(1, c));
}

Operand FnCode(Evaluator&, std::span<Operand> a) {
  std::u16string s;
  Value err;
  if (!GetText(a[0], &s, &err)) return err;
  if (s.empty()) return Value::Error(ErrorCode::Value);
  const char16_t c = s[0];
  // The units that CHAR passes through unchanged are their own codes. The gap 0x80..0x9F goes to
  // the table search, which inverts CHAR: 0x20AC is entry 0, so the code is 128.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return Value::Number(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return Value::Number(0x80 + i);
  }
  return Value::Number(63);  // '?': no such character in the code page
}

}  // namespace

// Each row holds the name, the least and greatest number of arguments, flags and the function. The
// functions index arguments up to the minimum without testing a.size(), so lowering a minimum
// needs a check in the body. The row with an empty name and a null function ends the table.
const FunctionInfo kTextFunctions[] = {
    {u"LEN", 1, 1, 0, FnLen},
    {u"TRIM", 1, 1, 0, FnTrim},
    {u"SEARCH", 2, 3, 0, FnSearch},
    {u"FIND", 2, 3, 0, FnFind},
    {u"LEFT", 1, 2, 0, FnLeft},
    {u"RIGHT", 1, 2, 0, FnRight},
    {u"MID", 3, 3, 0, FnMid},
    {u"UPPER", 1, 1, 0, FnUpper},
    {u"LOWER", 1, 1, 0, FnLower},
    {u"PROPER", 1, 1, 0, FnProper},
    {u"EXACT", 2, 2, 0, FnExact},
    {u"VALUE", 1, 1, 0, FnValue},
    {u"TEXT", 2, 2, 0, FnText},
    {u"CONCATENATE", 1, 255, 0, FnConcatenate},
    {u"CONCAT", 1, 255, kAllRaw, FnConcat},
    {u"REPT", 2, 2, 0, FnRept},
    {u"SUBSTITUTE", 3, 4, 0, FnSubstitute},
    {u"CHAR", 1, 1, 0, FnChar},
    {u"CODE", 1, 1, 0, FnCode},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
