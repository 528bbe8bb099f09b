// BSTR layout: length prefix, embedded NULs, terminator, null as the empty string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace {

TEST(Bstr, AllocStringCopiesAndPrefixesByteLength) {
  BSTR b = SysAllocString(u"Hello");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 10u);
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(std::u16string_view(b), u"Hello");
  SysFreeString(b);
}

TEST(Bstr, NullIsEmpty) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);  // must be harmless
}

TEST(Bstr, EmbeddedNulsSurvive) {
  const char16_t text[] = {u'a', 0, u'b', 0, u'c'};
  BSTR b = SysAllocStringLen(text, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(BstrView(b), std::u16string_view(text, 5));
  EXPECT_EQ(b[5], 0);
  BSTR copy = SysAllocStringFromView(BstrView(b));
  EXPECT_EQ(SysStringLen(copy), 5u);
  EXPECT_EQ(BstrView(copy), BstrView(b));
  SysFreeString(copy);
  SysFreeString(b);
}

TEST(Bstr, LenWithNullSourceIsZeroed) {
  BSTR b = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(b[i], 0);
  SysFreeString(b);
  BSTR empty = SysAllocStringLen(u"", 0);
  ASSERT_NE(empty, nullptr);  // an empty BSTR is not the null BSTR
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, ByteLenKeepsOddLengthsAndTerminates) {
  BSTR b = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringByteLen(b), 3u);
  EXPECT_EQ(SysStringLen(b), 1u);
  EXPECT_EQ(std::memcmp(b, "abc", 3), 0);
  EXPECT_EQ(reinterpret_cast<char*>(b)[3], 0);
  EXPECT_EQ(reinterpret_cast<char*>(b)[4], 0);
  SysFreeString(b);
}

TEST(Bstr, ReAlloc) {
  BSTR b = SysAllocString(u"first");
  ASSERT_TRUE(SysReAllocString(&b, u"second one"));
  EXPECT_EQ(BstrView(b), u"second one");
  // Reallocating from a part of itself must copy before freeing.
  ASSERT_TRUE(SysReAllocStringLen(&b, b + 7, 3));
  EXPECT_EQ(BstrView(b), u"one");
  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

// Short strings reuse freed blocks: whatever a block held before, a new string in it has exactly
// its own units, length and terminator, across the sizes around every size class and beyond.
TEST(Bstr, RecycledBlocksHoldOnlyTheNewString) {
  std::vector<BSTR> old;
  for (UINT len = 0; len <= 160; ++len) {
    std::u16string junk(len + 3, u'\xFFFF');
    old.push_back(SysAllocStringLen(junk.data(), len + 3));
  }
  for (BSTR b : old) SysFreeString(b);
  for (int round = 0; round < 2; ++round) {
    std::vector<BSTR> made;
    for (UINT len = 0; len <= 160; ++len) {
      std::u16string text(len, u'a' + char16_t(len % 26));
      BSTR b = round == 0 ? SysAllocStringLen(text.data(), len) : SysAllocStringLen(nullptr, len);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(SysStringLen(b), len);
      if (round == 0) EXPECT_EQ(BstrView(b), text) << len;
      else
        for (UINT i = 0; i < len; ++i) ASSERT_EQ(b[i], 0) << len;
      EXPECT_EQ(b[len], 0) << len;
      made.push_back(b);
    }
    for (BSTR b : made) SysFreeString(b);
  }
}

}  // namespace
