// Calendar arithmetic on the proleptic Gregorian calendar, and Excel's serial day numbers.
//
// A day count is days since 1970-01-01 (negative before). Excel's 1900 system numbers day 1 as
// 1900-01-01 and keeps a 1900-02-29 that never was as serial 60 (the first spreadsheets counted
// 1900 as a leap year), so from serial 61 (1900-03-01) on the serials count real days, and serial
// 0 reads as 1900-01-00. In the 1904 system serial 0 is 1904-01-01.
#pragma once

#include <cstdint>

namespace qg::base {

struct CivilDate {
  int year = 1900;
  int month = 1;  // 1..12
  int day = 1;    // 1..31; 0 only for serial 0 of the 1900 system
};

// Days since 1970-01-01 of a date (month 1..12, day counted on from the month's first, so day 0
// is the last of the month before).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
// The date of a day count.
CivilDate CivilFromDays(std::int64_t days);

bool IsLeapYear(std::int64_t year);
// 28..31; month 1..12.
int DaysInMonth(std::int64_t year, int month);

// The day count of serial 0: 1899-12-31 in the 1900 system (whose serials before 61 run one
// behind the real calendar), 1904-01-01 in the 1904 system.
std::int64_t SerialEpochDays(bool date1904);
// The date of a whole serial day (>= 0), with 1900-01-00 and 1900-02-29 of the 1900 system.
CivilDate SerialDayToDate(std::int64_t serial, bool date1904);
// The serial day of a real date (no fictitious leap day is ever the answer).
std::int64_t DateToSerialDay(std::int64_t year, unsigned month, unsigned day, bool date1904);
// 0 = Sunday ... 6 = Saturday; in the 1900 system serial 1 is a Sunday, as Excel counts.
int SerialDayWeekday(std::int64_t serial, bool date1904);

}  // namespace qg::base
