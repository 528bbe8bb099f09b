// Serial dates in Excel's two date systems.
//
// 1900 system: serial 1 is 1900-01-01 and serial 60 is 1900-02-29, a day that never was (kept
// because the first spreadsheets counted 1900 as a leap year); from serial 61 (1900-03-01) on
// the serials count real days. Serial 0 reads as 1900-01-00. 1904 system: serial 0 is
// 1904-01-01. The last date of both is 9999-12-31. Times are the fraction of a day.
#pragma once

#include <optional>

#include "base/dates.h"
#include "host/formula/context.h"

namespace qg::formula {

// Largest serial of each system (9999-12-31).
inline constexpr double kMaxSerial1900 = 2958465;
inline constexpr double kMaxSerial1904 = 2957003;

using CivilDate = base::CivilDate;

// The serial of DATE(year, month, day) with Excel's rules: years 0..1899 mean 1900..3799;
// months and days outside their ranges roll over into the neighbouring months and years.
// nullopt (#NUM!) for years outside 0..9999 or a result before the system's first day or
// after 9999-12-31.
std::optional<double> DateToSerial(int year, int month, int day, DateSystem system);

// The calendar date of the whole part of `serial` (1900-01-00 for 0 and 1900-02-29 for 60 in
// the 1900 system), or nullopt for a negative serial or one after 9999-12-31.
std::optional<CivilDate> SerialToDate(double serial, DateSystem system);

// The day of the week of `serial`: 0 = Sunday ... 6 = Saturday. In the 1900 system days before
// 1900-03-01 follow the fictitious calendar, so serial 1 is a Sunday.
int SerialWeekday(double serial, DateSystem system);

}  // namespace qg::formula
