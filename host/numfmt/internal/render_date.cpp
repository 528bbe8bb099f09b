// Dates and times from serial numbers.
//
// 1900 system: serial 1 is 1900-01-01 and serial 60 is the 29th of February 1900, a day that
// never was but that Excel keeps for compatibility with older spreadsheets; serial 0 shows as
// 1/0/1900. Weekdays follow Excel's count, in which serial 1 is a Sunday. 1904 system: serial
// 0 is 1904-01-01. The last showable day is 9999-12-31.
//
// The time is rounded to the precision shown: whole seconds, or the fractional seconds of the
// format (.0 .00 .000); a time that rounds up to midnight moves to the next day. Minutes and
// hours are not rounded: 10:30:59.4 shows as 10:30 under h:mm.
#include <cmath>
#include <cstdint>
#include <string>

#include "base/dates.h"
#include "host/numfmt/internal/render.h"

namespace qg::numfmt::detail {
namespace {

// Indexed by month - 1. The three-letter and one-letter forms are cut from the front of these
// names, so no separate short tables are kept.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct DateParts {
  int year = 1900, month = 1, day = 0, weekday = 0;  // weekday 0 Sunday
  std::int64_t totalSeconds = 0;                     // from serial 0, for elapsed times
  int hour = 0, minute = 0, second = 0;
  std::int64_t subSecond = 0;                        // in 10^-subSecondDigits
};

// Splits serial day `days` into the calendar date.
void SetDate(std::int64_t days, bool date1904, DateParts& p) {
  const base::CivilDate d = base::SerialDayToDate(days, date1904);
  p.year = d.year;
  p.month = d.month;
  p.day = d.day;
  p.weekday = base::SerialDayWeekday(days, date1904);
}

// Pads with zeros up to `width` and never cuts a longer number. The sign is dropped.
void Number(Output& out, std::int64_t n, int width) {
  std::string s = std::to_string(n < 0 ? -n : n);
  for (int i = static_cast<int>(s.size()); i < width; ++i) out.Add(u'0');
  out.AddAscii(s);
}

// A field of a section with numerals: the year digit by digit, the other fields with units.
void NumeralField(const Numerals& numerals, Output& out, std::int64_t n, int width, bool year) {
  std::string s = std::to_string(n < 0 ? -n : n);
  if (year) {
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    AppendNumeralDigits(numerals, s, out.text);
  } else {
    AppendNumeralNumber(numerals, s, out.text);
  }
}

}  // namespace

bool RenderDate(const Section& s, double v, bool date1904, Output& out) {
  const std::int64_t lastDay = base::DateToSerialDay(9999, 12, 31, date1904);
  if (!(v >= 0) || v >= static_cast<double>(lastDay + 1)) return false;

  std::int64_t scale = 1;
  for (int i = 0; i < s.subSecondDigits; ++i) scale *= 10;
  const std::int64_t perDay = 86400 * scale;
  const auto ticks = static_cast<std::int64_t>(std::llround(v * static_cast<double>(perDay)));
  const std::int64_t days = ticks / perDay;
  if (days > lastDay) return false;
  const std::int64_t inDay = ticks % perDay;

  DateParts p;
  if (s.hasDate) SetDate(days, date1904, p);
  else p.weekday = base::SerialDayWeekday(days, date1904);
  p.totalSeconds = ticks / scale;
  const std::int64_t secs = inDay / scale;
  p.subSecond = inDay % scale;
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);

  bool elapsedHours = false, elapsedMinutes = false;
  for (const Token& t : s.tokens) {
    if (t.kind == TokenKind::Elapsed && t.ch == u'h') elapsedHours = true;
    if (t.kind == TokenKind::Elapsed && t.ch == u'm') elapsedMinutes = true;
  }

  const bool numerals = s.numerals.active();
  auto field = [&](std::int64_t n, int width, bool year = false) {
    if (numerals) NumeralField(s.numerals, out, n, width, year);
    else Number(out, n, width);
  };
  for (const Token& t : s.tokens) {
    switch (t.kind) {
      case TokenKind::Literal: out.Add(t.text); break;
      case TokenKind::Skip: out.Skip(t.ch); break;
      case TokenKind::Fill: out.Fill(t.ch); break;
      case TokenKind::Year:
        if (t.count <= 2) field(p.year % 100, 2, true);
        else field(p.year, 4, true);
        break;
      case TokenKind::Month:
        if (t.count == 1) field(p.month, 1);
        else if (t.count == 2) field(p.month, 2);
        else if (t.count == 3) out.AddAscii(std::string_view(kMonths[p.month - 1], 3));
        else if (t.count == 5) out.AddAscii(std::string_view(kMonths[p.month - 1], 1));
        else out.AddAscii(kMonths[p.month - 1]);
        break;
      case TokenKind::Day:
        if (t.count == 1) field(p.day, 1);
        else if (t.count == 2) field(p.day, 2);
        else if (t.count == 3) out.AddAscii(std::string_view(kDays[p.weekday], 3));
        else out.AddAscii(kDays[p.weekday]);
        break;
      case TokenKind::Hour: {
        int h = p.hour;
        if (s.hour12) h = h % 12 == 0 ? 12 : h % 12;
        field(h, t.count >= 2 ? 2 : 1);
        break;
      }
      case TokenKind::Minute:
        field(elapsedMinutes ? p.totalSeconds / 60 : p.minute, t.count >= 2 ? 2 : 1);
        break;
      case TokenKind::Second:
        field(p.second, t.count >= 2 ? 2 : 1);
        break;
      case TokenKind::SubSecond: {
        out.Add(u'.');
        std::string digits = std::to_string(p.subSecond);
        digits.insert(0, static_cast<std::size_t>(s.subSecondDigits) - digits.size(), '0');
        const std::string_view shown = std::string_view(digits).substr(0, static_cast<std::size_t>(t.count));
        if (numerals) AppendNumeralDigits(s.numerals, shown, out.text);
        else out.AddAscii(shown);
        break;
      }
      case TokenKind::AmPm: {
        bool pm = p.hour >= 12;
        if (t.text == u"AM/PM") out.Add(pm ? u"PM" : u"AM");
        else out.Add(pm ? t.text[2] : t.text[0]);
        break;
      }
      case TokenKind::Elapsed: {
        std::int64_t n = t.ch == u'h' ? p.totalSeconds / 3600
                       : t.ch == u'm' ? (elapsedHours ? p.totalSeconds / 60 % 60 : p.totalSeconds / 60)
                                      : (elapsedHours || elapsedMinutes ? p.totalSeconds % 60 : p.totalSeconds);
        field(n, t.count);
        break;
      }
      default:
        break;
    }
  }
  return true;
}

}  // namespace qg::numfmt::detail
