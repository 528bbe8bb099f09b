#include "base/dates.h"

namespace qg::base {

// Eras of 400 years and years that start in March make the leap day the last of its year.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2)),
                   static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

std::int64_t SerialEpochDays(bool date1904) {
  return date1904 ? DaysFromCivil(1904, 1, 1) : DaysFromCivil(1899, 12, 31);
}

CivilDate SerialDayToDate(std::int64_t s, bool date1904) {
  if (date1904) return CivilFromDays(SerialEpochDays(true) + s);
  if (s == 0) return CivilDate{1900, 1, 0};
  if (s == 60) return CivilDate{1900, 2, 29};
  return CivilFromDays(SerialEpochDays(false) + (s > 60 ? s - 1 : s));
}

std::int64_t DateToSerialDay(std::int64_t year, unsigned month, unsigned day, bool date1904) {
  const std::int64_t days = DaysFromCivil(year, month, day);
  const std::int64_t serial = days - SerialEpochDays(date1904);
  return !date1904 && days >= DaysFromCivil(1900, 3, 1) ? serial + 1 : serial;
}

int SerialDayWeekday(std::int64_t s, bool date1904) {
  if (date1904) s += 1462;  // the same day in the 1900 system
  const std::int64_t w = (s + 6) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace qg::base
