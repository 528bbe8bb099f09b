#include "host/numfmt/internal/numerals.h"

namespace qg::numfmt::detail {
namespace {

// One way of writing numbers: the ten digits, the units inside a group of four digits (tens,
// hundreds, thousands), the units of the groups (10^4, 10^8, 10^12, 10^16), whether a 1 is
// written before a unit inside a group, and how a run of zeros between digits reads (0: not
// at all; else that character, once).
struct Writing {
  char16_t digits[10];
  char16_t small[3];
  char16_t big[4];
  bool oneBeforeSmall;
  char16_t gap;
  bool units;  // false: digit by digit even for General
};

constexpr Writing kJapanese1 = {{u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'},
                                {u'十', u'百', u'千'}, {u'万', u'億', u'兆', u'京'}, false, 0, true};
constexpr Writing kJapanese2 = {{u'〇', u'壱', u'弐', u'参', u'四', u'伍', u'六', u'七', u'八', u'九'},
                                {u'拾', u'百', u'阡'}, {u'萬', u'億', u'兆', u'京'}, true, 0, true};
constexpr Writing kJapanese3 = {{u'０', u'１', u'２', u'３', u'４', u'５', u'６', u'７', u'８', u'９'},
                                {u'十', u'百', u'千'}, {u'万', u'億', u'兆', u'京'}, true, 0, true};
constexpr Writing kSimplified1 = {{u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'},
                                  {u'十', u'百', u'千'}, {u'万', u'亿', u'兆', u'京'}, true, u'〇', true};
constexpr Writing kSimplified2 = {{u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'},
                                  {u'拾', u'佰', u'仟'}, {u'万', u'亿', u'兆', u'京'}, true, u'零', true};
constexpr Writing kTraditional1 = {{u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'},
                                   {u'十', u'百', u'千'}, {u'萬', u'億', u'兆', u'京'}, true, u'〇', true};
constexpr Writing kTraditional2 = {{u'零', u'壹', u'貳', u'參', u'肆', u'伍', u'陸', u'柒', u'捌', u'玖'},
                                   {u'拾', u'佰', u'仟'}, {u'萬', u'億', u'兆', u'京'}, true, u'零', true};
constexpr Writing kFullWidth = {{u'０', u'１', u'２', u'３', u'４', u'５', u'６', u'７', u'８', u'９'},
                                {u'十', u'百', u'千'}, {u'万', u'億', u'兆', u'京'}, true, 0, false};

const Writing& WritingOf(const Numerals& n) {
  switch (n.script) {
    case NumeralScript::Japanese: return n.style == 1 ? kJapanese1 : n.style == 2 ? kJapanese2 : kJapanese3;
    case NumeralScript::ChineseSimplified:
      return n.style == 1 ? kSimplified1 : n.style == 2 ? kSimplified2 : kFullWidth;
    case NumeralScript::ChineseTraditional:
      return n.style == 1 ? kTraditional1 : n.style == 2 ? kTraditional2 : kFullWidth;
    case NumeralScript::None: break;
  }
  return kFullWidth;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void WriteNumber(const Writing& w, std::string_view digits, std::u16string& out) {
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  const std::string_view d = digits.substr(first);
  if (d.empty()) {
    out.push_back(w.digits[0]);
    return;
  }
  if (!w.units || d.size() > 20) {
    for (char c : d) out.push_back(w.digits[c - '0']);
    return;
  }
  bool pendingGap = false;  // zeros since the last digit written
  bool written = false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const std::size_t power = d.size() - 1 - i;
    const int digit = d[i] - '0';
    const std::size_t inGroup = power % 4;
    if (digit == 0) {
      if (written) pendingGap = true;
    } else {
      if (pendingGap && w.gap) out.push_back(w.gap);
      pendingGap = false;
      if (inGroup == 0 || digit != 1 || w.oneBeforeSmall) out.push_back(w.digits[digit]);
      if (inGroup > 0) out.push_back(w.small[inGroup - 1]);
      written = true;
    }
    if (inGroup == 0 && power > 0) {
      // The end of a group of four: its unit, when any of its digits is not zero.
      const std::size_t groupStart = i >= 3 ? i - 3 : 0;
      bool any = false;
      for (std::size_t k = groupStart; k <= i; ++k) any = any || d[k] != '0';
      if (any && power / 4 - 1 < 4) out.push_back(w.big[power / 4 - 1]);
    }
  }
}

}  // namespace

NumeralScript ScriptOfLocale(std::uint32_t lcid) {
  switch (lcid & 0xFFFF) {
    case 0x0411: return NumeralScript::Japanese;
    case 0x0804: case 0x1004: case 0x0004: return NumeralScript::ChineseSimplified;
    case 0x0404: case 0x0C04: case 0x1404: case 0x7C04: return NumeralScript::ChineseTraditional;
    default: return NumeralScript::None;
  }
}

void AppendNumeralDigits(const Numerals& n, std::string_view digits, std::u16string& out) {
  const Writing& w = WritingOf(n);
  for (char c : digits) out.push_back(c >= '0' && c <= '9' ? w.digits[c - '0'] : char16_t(c));
}

void AppendNumeralNumber(const Numerals& n, std::string_view digits, std::u16string& out) {
  WriteNumber(WritingOf(n), digits, out);
}

void ConvertNumerals(const Numerals& n, bool units, std::u16string& text) {
  const Writing& w = WritingOf(n);
  if (units) {
    for (char16_t c : text)
      if (c == u'E' || c == u'e') units = false;  // scientific notation: digit by digit
  }
  std::u16string out;
  out.reserve(text.size() + 8);
  std::string run;
  bool afterPoint = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      if (!units || afterPoint) {
        out.push_back(w.digits[c - u'0']);
        continue;
      }
      run.clear();
      while (i < text.size() && IsDigit(text[i])) run.push_back(char(text[i++]));
      --i;
      WriteNumber(w, run, out);
      continue;
    }
    if (c >= kProtectedDigit && c <= kProtectedDigit + 9) {
      out.push_back(char16_t(u'0' + (c - kProtectedDigit)));
      continue;
    }
    afterPoint = c == u'.';
    out.push_back(c);
  }
  text = std::move(out);
}

}  // namespace qg::numfmt::detail
