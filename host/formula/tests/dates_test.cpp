// Serial dates of both date systems, checked against an independent day count.
#include <gtest/gtest.h>

#include "host/formula/dates.h"

namespace qg::formula {
namespace {

TEST(DatesTest, KnownSerials) {
  const struct {
    int y, m, d;
    double s1900, s1904;
  } cases[] = {
      {1900, 1, 1, 1, -1},     {1900, 2, 28, 59, -1}, {1900, 3, 1, 61, -1},   {1904, 1, 1, 1462, 0},
      {1970, 1, 1, 25569, 24107}, {2000, 2, 29, 36585, 35123}, {2024, 1, 1, 45292, 43830},
      {9999, 12, 31, 2958465, 2957003},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToSerial(c.y, c.m, c.d, DateSystem::k1900), c.s1900) << c.y << "-" << c.m << "-" << c.d;
    if (c.s1904 >= 0) {
      EXPECT_EQ(DateToSerial(c.y, c.m, c.d, DateSystem::k1904), c.s1904) << c.y << "-" << c.m << "-" << c.d;
    } else {
      EXPECT_FALSE(DateToSerial(c.y, c.m, c.d, DateSystem::k1904).has_value());
    }
  }
}

// Every serial of both systems maps to a date that maps back to it, and consecutive serials are
// consecutive days (with the fictitious 1900-02-29 between 59 and 61).
TEST(DatesTest, RoundTripOverTheWholeRange) {
  for (DateSystem sys : {DateSystem::k1900, DateSystem::k1904}) {
    const double last = sys == DateSystem::k1900 ? kMaxSerial1900 : kMaxSerial1904;
    long long prevDays = 0;
    double prev = 0;
    // Every day of the first three centuries, then every 17th day.
    for (double s = 1; s <= last; s += (s < 110000 ? 1 : 17)) {
      const auto d = SerialToDate(s, sys);
      ASSERT_TRUE(d.has_value()) << s;
      const auto back = DateToSerial(d->year, d->month, d->day, sys);
      ASSERT_TRUE(back.has_value()) << s;
      ASSERT_EQ(*back, s);
      if (sys == DateSystem::k1900 && s == 60) continue;
      const long long days = base::DaysFromCivil(d->year, unsigned(d->month), unsigned(d->day));
      if (s > 1 && !(sys == DateSystem::k1900 && s == 61)) {
        ASSERT_EQ(days - prevDays, static_cast<long long>(s - prev)) << s;
      }
      prevDays = days;
      prev = s;
    }
    EXPECT_FALSE(SerialToDate(last + 1, sys).has_value());
    EXPECT_FALSE(SerialToDate(-1, sys).has_value());
  }
}

TEST(DatesTest, WeekdaysFollowTheRealCalendarFromMarch1900) {
  // 2024-01-01 was a Monday (1); in the 1904 system it is serial 43830.
  EXPECT_EQ(SerialWeekday(45292, DateSystem::k1900), 1);
  EXPECT_EQ(SerialWeekday(43830, DateSystem::k1904), 1);
  for (double s = 61; s < 80000; s += 97) {
    const auto d = SerialToDate(s, DateSystem::k1900);
    // Days since 1970-01-01 (a Thursday, 4).
    const long long days = base::DaysFromCivil(d->year, unsigned(d->month), unsigned(d->day));
    EXPECT_EQ(SerialWeekday(s, DateSystem::k1900), static_cast<int>(((days % 7) + 7 + 4) % 7)) << s;
  }
}

}  // namespace
}  // namespace qg::formula
