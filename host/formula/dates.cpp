#include "host/formula/dates.h"

#include <cmath>
#include <ctime>

namespace qg::formula {

namespace {

using base::DaysFromCivil;
const long long kDay0_1900 = base::SerialEpochDays(false);  // serial 0 = 1900-01-00
const long long kDay0_1904 = base::SerialEpochDays(true);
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
  const long long first = DaysFromCivil(y, static_cast<unsigned>(m0 + 1), 1);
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
  return base::SerialDayToDate(static_cast<long long>(std::floor(serial)), system == DateSystem::k1904);
}

int SerialWeekday(double serial, DateSystem system) {
  return base::SerialDayWeekday(static_cast<long long>(std::floor(serial)), system == DateSystem::k1904);
}

}  // namespace qg::formula
