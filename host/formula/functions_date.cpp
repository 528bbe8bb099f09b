// Date and time functions: TODAY, NOW, DATE, TIME, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND,
// WEEKDAY, EDATE, EOMONTH, DATEVALUE. Dates are serial numbers of the context's date system.
#include <cmath>

#include "host/formula/dates.h"
#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

Operand FnToday(Evaluator& ev, std::span<Operand>) { return Value::Number(std::floor(ev.context().Now())); }
Operand FnNow(Evaluator& ev, std::span<Operand>) { return Value::Number(ev.context().Now()); }

// An integer argument of DATE or EDATE; beyond +-1e8 it can only give #NUM!.
bool GetInt(Evaluator& ev, const Operand& o, int* out, Value* err) {
  double x;
  if (!GetNumber(ev, o, &x, err)) return false;
  // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2.
  x = std::trunc(x);
  // The bound is checked before the cast, because converting a double that does not fit in an int
  // is undefined.
  if (std::fabs(x) > 1e8) {
    *err = Value::Error(ErrorCode::Num);
    return false;
  }
  *out = static_cast<int>(x);
  return true;
}

Operand FnDate(Evaluator& ev, std::span<Operand> a) {
  int y, m, d;
  Value err;
  // The arguments are read left to right and the first failure stops the chain, so the leftmost
  // error is the one returned.
  if (!GetInt(ev, a[0], &y, &err) || !GetInt(ev, a[1], &m, &err) || !GetInt(ev, a[2], &d, &err)) return err;
  const auto s = DateToSerial(y, m, d, ev.dates());
  if (!s) return Value::Error(ErrorCode::Num);
  return Value::Number(*s);
}

Operand FnTime(Evaluator& ev, std::span<Operand> a) {
  double h, m, s;
  Value err;
  if (!GetNumber(ev, a[0], &h, &err) || !GetNumber(ev, a[1], &m, &err) || !GetNumber(ev, a[2], &s, &err)) {
    return err;
  }
  // Each part loses its fraction before scaling, so 1.9 hours count as 1. Only the sum must not be
  // negative: TIME(1,-30,0) is 3600 - 1800 = 1800 seconds, a valid half hour.
  const double total = std::trunc(h) * 3600 + std::trunc(m) * 60 + std::trunc(s);
  if (total < 0) return Value::Error(ErrorCode::Num);
  // Whole days are dropped, keeping the result below 1: TIME(25,0,0) is 90000 seconds, which
  // leaves 3600 / 86400, or 1:00.
  return Value::Number(std::fmod(total, 86400) / 86400);
}

// The calendar date of a serial argument, or #NUM! for one outside the system's range.
bool GetDate(Evaluator& ev, const Operand& o, CivilDate* out, Value* err) {
  double x;
  if (!GetNumber(ev, o, &x, err)) return false;
  const auto d = SerialToDate(x, ev.dates());
  if (!d) {
    *err = Value::Error(ErrorCode::Num);
    return false;
  }
  *out = *d;
  return true;
}

Operand FnYear(Evaluator& ev, std::span<Operand> a) {
  CivilDate d;
  Value err;
  if (!GetDate(ev, a[0], &d, &err)) return err;
  return Value::Number(d.year);
}
Operand FnMonth(Evaluator& ev, std::span<Operand> a) {
  CivilDate d;
  Value err;
  if (!GetDate(ev, a[0], &d, &err)) return err;
  return Value::Number(d.month);
}
Operand FnDay(Evaluator& ev, std::span<Operand> a) {
  CivilDate d;
  Value err;
  if (!GetDate(ev, a[0], &d, &err)) return err;
  return Value::Number(d.day);
}

// HOUR, MINUTE, SECOND of the fraction of a serial, rounded to the nearest second.
Operand TimePart(Evaluator& ev, std::span<Operand> a, int part) {
  double x;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  if (x < 0) return Value::Error(ErrorCode::Num);
  long long secs = std::llround((x - std::floor(x)) * 86400);
  // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds, which rounds to
  // 86400. The wrap makes that 0:00:00; without it HOUR would give 24.
  secs %= 86400;
  // For 12:34:56, secs is 45296: 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56.
  const long long v = part == 0 ? secs / 3600 : part == 1 ? (secs / 60) % 60 : secs % 60;
  return Value::Number(static_cast<double>(v));
}
Operand FnHour(Evaluator& ev, std::span<Operand> a) { return TimePart(ev, a, 0); }
Operand FnMinute(Evaluator& ev, std::span<Operand> a) { return TimePart(ev, a, 1); }
Operand FnSecond(Evaluator& ev, std::span<Operand> a) { return TimePart(ev, a, 2); }

// WEEKDAY(serial, [type]): type 1 (default) Sunday=1..Saturday=7, 2 Monday=1..Sunday=7,
// 3 Monday=0..Sunday=6, 11..17 weeks starting Monday..Sunday numbered from 1.
Operand FnWeekday(Evaluator& ev, std::span<Operand> a) {
  double x, type = 1;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  // An omitted type leaves the default of 1 in place.
  if (HasArg(a, 1) && !GetNumber(ev, a[1], &type, &err)) return err;
  if (x < 0 || !SerialToDate(x, ev.dates())) return Value::Error(ErrorCode::Num);
  const int w = SerialWeekday(x, ev.dates());  // 0 = Sunday
  const int t = static_cast<int>(std::trunc(type));
  int first;  // day number (0 = Sunday) that counts as 1
  switch (t) {
    case 1: case 17: first = 0; break;
    case 2: case 11: first = 1; break;
    // This type counts from 0, so it bypasses the formula below: Monday (1) gives 7 % 7 = 0 and
    // Sunday (0) gives 6.
    case 3: return Value::Number((w + 6) % 7);
    case 12: first = 2; break;
    case 13: first = 3; break;
    case 14: first = 4; break;
    case 15: first = 5; break;
    case 16: first = 6; break;
    default: return Value::Error(ErrorCode::Num);
  }
  // Adding 7 keeps the left side of % from going negative. For type 2, first is 1, so Sunday gives
  // (0 - 1 + 7) % 7 + 1 = 7 and Monday gives 1.
  return Value::Number((w - first + 7) % 7 + 1);
}

// The month must be 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m, DateSystem system) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m != 2) return kDays[m - 1];
  // The 1900 date system counts a February 29, 1900 that the Gregorian calendar lacks, so that
  // year is a leap year there and only there.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 || (y == 1900 && system == DateSystem::k1900);
  return leap ? 29 : 28;
}

// EDATE(start, months): the same day `months` later, kept within the target month.
// EOMONTH(start, months): the last day of the month `months` later.
Operand MonthShift(Evaluator& ev, std::span<Operand> a, bool endOfMonth) {
  CivilDate d;
  int months;
  Value err;
  if (!GetDate(ev, a[0], &d, &err) || !GetInt(ev, a[1], &months, &err)) return err;
  // Months are counted from year 0 with January as 0, so a shift across years is plain addition.
  // January 31, 2024 plus 1 is 24288 + 1 = 24289, which splits into year 2024 and remainder 1,
  // February; EDATE then cuts day 31 to 29.
  long long m0 = static_cast<long long>(d.year) * 12 + (d.month - 1) + months;
  const int y = static_cast<int>(m0 >= 0 ? m0 / 12 : -1);
  const int m = static_cast<int>(m0 % 12) + 1;
  // This check must come before DaysInMonth: a negative m0 can leave m below 1, which would index
  // outside the table, and the year of -1 set for it is turned away here.
  if (y < 1900 || y > 9999) return Value::Error(ErrorCode::Num);
  const int dim = DaysInMonth(y, m, ev.dates());
  // The lower bound lifts a day of 0 to the first of the month.
  const int day = endOfMonth ? dim : std::min(std::max(d.day, 1), dim);
  const auto s = DateToSerial(y, m, day, ev.dates());
  if (!s) return Value::Error(ErrorCode::Num);
  return Value::Number(*s);
}
Operand FnEdate(Evaluator& ev, std::span<Operand> a) { return MonthShift(ev, a, false); }
Operand FnEomonth(Evaluator& ev, std::span<Operand> a) { return MonthShift(ev, a, true); }

Operand FnDateValue(Evaluator& ev, std::span<Operand> a) {
  std::u16string s;
  Value err;
  // Only text is accepted. A number or boolean gives #VALUE! instead of being converted, while an
  // error passes through unchanged.
  if (!a[0].value.is_string()) return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  if (!GetText(a[0], &s, &err)) return err;
  const auto d = TextToNumber(s, ev.dates());
  // Text without a date or time separator is refused even when it reads as a number, so "45" gives
  // #VALUE!.
  if (!d || s.find_first_of(u"-/:") == std::u16string::npos) return Value::Error(ErrorCode::Value);
  // The floor drops any time of day and leaves the date's serial.
  return Value::Number(std::floor(*d));
}

}  // namespace

// A raw mask of 0 makes every parameter a value parameter, which is why the functions read their
// operands without checking for references or arrays. The argument counts are what let them index
// a[0] to a[2] unchecked; only WEEKDAY has an optional argument and tests for it. The trailing
// true marks TODAY and NOW as volatile. New entries go before the empty name, where the table scan
// stops.
const FunctionInfo kDateFunctions[] = {
    {u"TODAY", 0, 0, 0, FnToday, nullptr, true},
    {u"NOW", 0, 0, 0, FnNow, nullptr, true},
    {u"DATE", 3, 3, 0, FnDate},
    {u"TIME", 3, 3, 0, FnTime},
    {u"YEAR", 1, 1, 0, FnYear},
    {u"MONTH", 1, 1, 0, FnMonth},
    {u"DAY", 1, 1, 0, FnDay},
    {u"HOUR", 1, 1, 0, FnHour},
    {u"MINUTE", 1, 1, 0, FnMinute},
    {u"SECOND", 1, 1, 0, FnSecond},
    {u"WEEKDAY", 1, 2, 0, FnWeekday},
    {u"EDATE", 2, 2, 0, FnEdate},
    {u"EOMONTH", 2, 2, 0, FnEomonth},
    {u"DATEVALUE", 1, 1, 0, FnDateValue},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
