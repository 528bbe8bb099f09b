// Calendar arithmetic and Excel's serial days, against dates whose serials Excel shows (DATE and
// DATEVALUE in both systems).
#include "base/dates.h"

#include <gtest/gtest.h>

namespace qg::base {
namespace {

TEST(Dates, DayCountsOfKnownDates) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  EXPECT_EQ(DaysFromCivil(2024, 3, 0), DaysFromCivil(2024, 2, 29));  // day 0: the month before's last
  const CivilDate d = CivilFromDays(19723);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
}

TEST(Dates, DayCountRoundTrips) {
  for (std::int64_t z = -800000; z < 3000000; z += 1237) {
    const CivilDate d = CivilFromDays(z);
    EXPECT_EQ(DaysFromCivil(d.year, unsigned(d.month), unsigned(d.day)), z);
  }
}

TEST(Dates, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
}

TEST(Dates, SerialDaysOfBothSystems) {
  const struct {
    std::int64_t serial;
    bool date1904;
    int year, month, day;
  } cases[] = {
      {0, false, 1900, 1, 0},   {1, false, 1900, 1, 1},   {59, false, 1900, 2, 28},
      {60, false, 1900, 2, 29}, {61, false, 1900, 3, 1},  {45292, false, 2024, 1, 1},
      {2958465, false, 9999, 12, 31},
      {0, true, 1904, 1, 1},    {43830, true, 2024, 1, 1}, {2957003, true, 9999, 12, 31},
  };
  for (const auto& c : cases) {
    const CivilDate d = SerialDayToDate(c.serial, c.date1904);
    EXPECT_EQ(d.year, c.year) << c.serial;
    EXPECT_EQ(d.month, c.month) << c.serial;
    EXPECT_EQ(d.day, c.day) << c.serial;
    if (c.day != 0 && !(c.month == 2 && c.day == 29 && c.year == 1900)) {
      EXPECT_EQ(DateToSerialDay(c.year, unsigned(c.month), unsigned(c.day), c.date1904), c.serial);
    }
  }
}

TEST(Dates, WeekdaysAsExcelCountsThem) {
  EXPECT_EQ(SerialDayWeekday(1, false), 0);      // 1900-01-01 counts as a Sunday
  EXPECT_EQ(SerialDayWeekday(45292, false), 1);  // 2024-01-01, a Monday
  EXPECT_EQ(SerialDayWeekday(43830, true), 1);
}

}  // namespace
}  // namespace qg::base
