// The code pages of metafile texts, against Windows' published tables (a few bytes of each).
#include <gtest/gtest.h>

#include "base/codepages.h"

namespace cp = qg::codepage;

TEST(CodePages, BytesAndCharactersBothWays) {
  struct Case {
    int page;
    unsigned byte;
    char16_t ch;
  };
  const Case cases[] = {{1252, 0x41, u'A'},     {1252, 0x80, 0x20AC}, {1252, 0x9F, 0x0178}, {1252, 0xE9, 0x00E9},
                        {1252, 0x81, 0x0081},   {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0xA8, 0x0401},
                        {1251, 0xB9, 0x2116},   {1251, 0x88, 0x20AC}, {1251, 0x98, 0x0098}};
  for (const Case& k : cases) {
    EXPECT_EQ(cp::ToUnicode(uint8_t(k.byte), k.page), k.ch) << k.page << " " << k.byte;
    EXPECT_EQ(cp::FromUnicode(k.ch, k.page), int(k.byte)) << k.page << " " << k.byte;
  }
  EXPECT_EQ(cp::FromUnicode(0x0410, 1252), -1);
  EXPECT_EQ(cp::FromUnicode(0x00E9, 1251), -1);
  EXPECT_TRUE(cp::Holds(u"Параллелограмм №1", 1251));
  EXPECT_FALSE(cp::Holds(u"Параллелограмм", 1252));
  EXPECT_EQ(cp::Encode(u"Я\U0001F600é", 1251), std::string("\xDF?\x3F", 3));
}
