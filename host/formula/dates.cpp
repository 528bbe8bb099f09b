#include "host/formula/dates.h"

#include <cmath>
#include <ctime>

namespace qg::formula {

long long DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil: eras of 400 years, March-based years.
  long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (month + 9) % 12;
  const long long doy = (153 * mp + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(y), m, d};
}

namespace {

const long long kDay0_1900 = DaysFromCivil(1899, 12, 31);  // serial 0 = 1900-01-00
const long long kDay0_1904 = DaysFromCivil(1904, 1, 1);
const long long kMarch1_1900 = DaysFromCivil(1900, 3, 1);  // first day with serial 61

double MaxSerial(DateSystem s) { return s == DateSystem::k1900 ? kMaxSerial1900 : kMaxSerial1904; }

}  // namespace

std::optional<double> DateToSerial(int year, int month, int day, DateSystem system) {
  if (year < 0 || year > 9999) return std::nullopt;
  long long y = year < 1900 ? year + 1900 : year;
  // Roll the month into 1..12, moving whole years.
  long long m0 = static_cast<long long>(month) - 1;
  y += (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
  m0 = ((m0 % 12) + 12) % 12;
  if (y < 0 || y > 9999) return std::nullopt;
  // The first of the month, then the day offset counted linearly: in the 1900 system
  // DATE(1900,2,29) therefore lands on serial 60, the fictitious leap day.
  const long long first = DaysFromCivil(static_cast<int>(y), static_cast<int>(m0) + 1, 1);
  long long serial;
  if (system == DateSystem::k1900) {
    serial = first - kDay0_1900 + (first >= kMarch1_1900 ? 1 : 0);
  } else {
    serial = first - kDay0_1904;
  }
  serial += static_cast<long long>(day) - 1;
  if (serial < 0 || static_cast<double>(serial) > MaxSerial(system)) return std::nullopt;
  return static_cast<double>(serial);
}

std::optional<CivilDate> SerialToDate(double serial, DateSystem system) {
  if (!(serial >= 0) || serial >= MaxSerial(system) + 1) return std::nullopt;
  const long long s = static_cast<long long>(std::floor(serial));
  if (system == DateSystem::k1904) return CivilFromDays(kDay0_1904 + s);
  if (s == 0) return CivilDate{1900, 1, 0};
  if (s == 60) return CivilDate{1900, 2, 29};
  return CivilFromDays(kDay0_1900 + (s > 60 ? s - 1 : s));
}

int SerialWeekday(double serial, DateSystem system) {
  long long s = static_cast<long long>(std::floor(serial));
  if (system == DateSystem::k1904) s += 1462;  // same day in the 1900 system
  // Serial 1 of the 1900 system counts as a Sunday; serial 0 as a Saturday.
  const long long w = (s + 6) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

}  // namespace qg::formula
