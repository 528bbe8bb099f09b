// The --at option: two finite numbers within +-1e12, or an error naming the option.
#include "app/insertion_point.h"

#include <gtest/gtest.h>

namespace {

TEST(InsertionPoint, TakesTwoNumbersWithinTheDrawingsReach) {
  struct Case {
    const char* text;
    bool ok;
    double x, y;
  };
  const Case cases[] = {
      {"", true, 0, 0},
      {"10,-5", true, 10, -5},
      {" 1.5 , +2e3 ", true, 1.5, 2000},
      {"1e12,-1e12", true, 1e12, -1e12},
      {"1e308,1e308", false, 0, 0},
      {"1.000001e12,0", false, 0, 0},
      {"0,-2e12", false, 0, 0},
      {"inf,0", false, 0, 0},
      {"nan,0", false, 0, 0},
      {"1e999,0", false, 0, 0},
      {"1;2", false, 0, 0},
      {"1,2,3", false, 0, 0},
  };
  for (const Case& c : cases) {
    qg::companion::Vec2 p{7, 7};
    std::string error;
    EXPECT_EQ(qg_app::ParseInsertionPoint(c.text, &p, &error), c.ok) << c.text;
    EXPECT_EQ(p.x, c.x) << c.text;
    EXPECT_EQ(p.y, c.y) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error, std::string("--at: expected X,Y (two numbers from -1e12 to 1e12), got '") + c.text + "'");
    }
  }
}

}  // namespace
