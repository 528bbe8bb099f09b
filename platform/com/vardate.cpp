// Automation dates as text, in the US short form the invariant locale uses.
//
// A DATE counts days from 1899-12-30; its fraction is the time of day. Before the epoch the
// fraction still adds time: -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00. Valid dates run
// from 1 January 100 to 31 December 9999.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/dates.h"
#include "platform/com/internal/varconv.h"

namespace qg::com::detail {

namespace {

constexpr double kMinDate = -657434.0;  // 0100-01-01
constexpr double kMaxDate = 2958465.0;  // 9999-12-31
constexpr long kEpochOffset = 25569;    // 1970-01-01 as a DATE

std::u16string Ascii(const char* s) {
  std::u16string r;
  while (*s) r.push_back(static_cast<char16_t>(*s++));
  return r;
}

}  // namespace

bool DateFromParts(int year, int month, int day, int hour, int minute, double second, DATE* out) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > base::DaysInMonth(year, month))
    return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second >= 60) return false;
  long days = static_cast<long>(base::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
              kEpochOffset;
  double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  *out = days >= 0 ? days + time : days - time;
  return true;
}

HRESULT FormatDate(DATE v, std::u16string* out) {
  if (!(v > kMinDate - 1.0 && v < kMaxDate + 1.0)) return DISP_E_OVERFLOW;
  double whole = std::trunc(v);
  long day = static_cast<long>(whole);
  double frac = std::fabs(v - whole);
  long seconds = static_cast<long>(std::floor(frac * 86400.0 + 0.5));
  if (seconds >= 86400) {  // 23:59:59.5 and later round into the next day
    seconds -= 86400;
    ++day;
  }
  char buf[64];
  std::string text;
  if (day != 0 || seconds == 0) {
    const base::CivilDate date = base::CivilFromDays(day - kEpochOffset);
    if (day != 0) {
      std::snprintf(buf, sizeof buf, "%d/%d/%04d", date.month, date.day, date.year);
      text = buf;
    }
  }
  if (seconds != 0 || day == 0) {
    int h = static_cast<int>(seconds / 3600);
    int mi = static_cast<int>(seconds / 60 % 60);
    int s = static_cast<int>(seconds % 60);
    int h12 = h % 12 == 0 ? 12 : h % 12;
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, mi, s, h < 12 ? "AM" : "PM");
    if (!text.empty()) text += ' ';
    text += buf;
  }
  *out = Ascii(text.c_str());
  return S_OK;
}

namespace {

struct Token {
  enum Kind { Number, Word, Sep } kind = Number;
  long value = 0;     // Number
  int ndigits = 0;    // Number
  std::u16string word;  // Word, lower case
  char16_t sep = 0;   // Sep
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }
bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool Tokenise(std::u16string_view s, std::vector<Token>* out) {
  std::size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c >= u'0' && c <= u'9') {
      Token t;
      t.kind = Token::Number;
      while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (t.ndigits < 9) t.value = t.value * 10 + (s[i] - u'0');
        ++t.ndigits;
        ++i;
      }
      if (t.ndigits > 9) return false;
      out->push_back(t);
    } else if (IsAlpha(c)) {
      Token t;
      t.kind = Token::Word;
      while (i < s.size() && IsAlpha(s[i])) {
        char16_t l = s[i];
        if (l >= u'A' && l <= u'Z') l = static_cast<char16_t>(l - u'A' + u'a');
        t.word.push_back(l);
        ++i;
      }
      out->push_back(t);
    } else if (c == u'/' || c == u'-' || c == u'.' || c == u',' || c == u':') {
      Token t;
      t.kind = Token::Sep;
      t.sep = c;
      out->push_back(t);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

int MonthFromWord(const std::u16string& w) {
  static const char* const kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
  if (w.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    std::u16string full = Ascii(kMonths[m]);
    if (w == full || w == full.substr(0, 3) || (m == 8 && w == u"sept")) return m + 1;
  }
  return 0;
}

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

int ExpandYear(const Token& t) {
  if (t.ndigits <= 2) return t.value < 30 ? 2000 + static_cast<int>(t.value) : 1900 + static_cast<int>(t.value);
  return static_cast<int>(t.value);
}

}  // namespace

bool ParseDateText(std::u16string_view s, DATE* out) {
  std::vector<Token> tokens;
  if (!Tokenise(s, &tokens) || tokens.empty()) return false;

  // Pull the time out first: h ':' mm [':' ss ['.' fraction]] [am|pm], or h am|pm.
  bool haveTime = false;
  int hour = 0, minute = 0;
  double second = 0;
  std::vector<Token> rest;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    auto isSep = [&](std::size_t k, char16_t c) {
      return k < tokens.size() && tokens[k].kind == Token::Sep && tokens[k].sep == c;
    };
    auto isNum = [&](std::size_t k) { return k < tokens.size() && tokens[k].kind == Token::Number; };
    auto isAmPm = [&](std::size_t k) {
      return k < tokens.size() && tokens[k].kind == Token::Word &&
             (tokens[k].word == u"am" || tokens[k].word == u"pm" || tokens[k].word == u"a" || tokens[k].word == u"p");
    };
    if (t.kind == Token::Number && (isSep(i + 1, u':') || isAmPm(i + 1))) {
      if (haveTime) return false;
      haveTime = true;
      hour = static_cast<int>(t.value);
      std::size_t k = i + 1;
      if (isSep(k, u':')) {
        if (!isNum(k + 1) || tokens[k + 1].ndigits > 2) return false;
        minute = static_cast<int>(tokens[k + 1].value);
        k += 2;
        if (isSep(k, u':')) {
          if (!isNum(k + 1) || tokens[k + 1].ndigits > 2) return false;
          second = static_cast<double>(tokens[k + 1].value);
          k += 2;
          if (isSep(k, u'.') && isNum(k + 1)) {
            second += tokens[k + 1].value / std::pow(10.0, tokens[k + 1].ndigits);
            k += 2;
          }
        }
      }
      if (isAmPm(k)) {
        if (hour < 1 || hour > 12) return false;
        bool pm = tokens[k].word[0] == u'p';
        hour = hour % 12 + (pm ? 12 : 0);
        ++k;
      }
      i = k - 1;
      continue;
    }
    rest.push_back(t);
  }

  // What remains is the date: numbers, at most one month name, separators, and an ISO 'T'.
  std::vector<Token> numbers;
  int monthWord = 0;
  bool monthFirst = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const Token& t = rest[i];
    if (t.kind == Token::Number) {
      numbers.push_back(t);
    } else if (t.kind == Token::Word) {
      if (t.word == u"t" && haveTime) continue;
      int m = MonthFromWord(t.word);
      if (!m || monthWord) return false;
      monthWord = m;
      monthFirst = numbers.empty();
    }
  }
  if (numbers.size() > 3) return false;

  int year = 1899, month = 12, day = 30;
  bool haveDate = false;
  if (monthWord) {
    haveDate = true;
    month = monthWord;
    if (numbers.size() == 2) {
      const Token& a = numbers[0];
      const Token& b = numbers[1];
      bool aIsYear = a.ndigits > 2 || a.value > 31;
      if (aIsYear && !monthFirst) return false;  // "2023 Dec 31" is not a form we read
      if (aIsYear) {
        year = ExpandYear(a);
        day = static_cast<int>(b.value);
      } else {
        day = static_cast<int>(a.value);
        year = ExpandYear(b);
      }
    } else if (numbers.size() == 1) {
      const Token& a = numbers[0];
      if (a.ndigits > 2 || a.value > 31) {
        year = ExpandYear(a);
        day = 1;
      } else {
        day = static_cast<int>(a.value);
        year = CurrentYear();
      }
    } else {
      return false;
    }
  } else if (numbers.size() == 3) {
    haveDate = true;
    if (numbers[0].ndigits > 2) {  // Y-M-D
      year = ExpandYear(numbers[0]);
      month = static_cast<int>(numbers[1].value);
      day = static_cast<int>(numbers[2].value);
    } else {  // M/D/Y
      month = static_cast<int>(numbers[0].value);
      day = static_cast<int>(numbers[1].value);
      year = ExpandYear(numbers[2]);
    }
  } else if (numbers.size() == 2) {
    haveDate = true;
    if (numbers[1].ndigits > 2) {  // M/YYYY
      month = static_cast<int>(numbers[0].value);
      day = 1;
      year = ExpandYear(numbers[1]);
    } else {  // M/D of this year
      month = static_cast<int>(numbers[0].value);
      day = static_cast<int>(numbers[1].value);
      year = CurrentYear();
    }
  } else if (!numbers.empty()) {
    return false;
  }
  if (!haveDate && !haveTime) return false;
  return DateFromParts(year, month, day, hour, minute, second, out);
}

}  // namespace qg::com::detail
