// UTF-8 <-> UTF-16 against the encodings the Unicode standard gives (Table 3-7 and its
// ill-formed examples).
#include "base/utf.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
  std::u16string utf16;
  std::string utf8;
};

const Pair kValid[] = {
    {u"", ""},
    {u"A", "A"},
    {u"\u00E9", "\xC3\xA9"},                // é: two bytes
    {u"\u0800", "\xE0\xA0\x80"},            // the first three-byte code point
    {u"\u4E00\u3042", "\xE4\xB8\x80\xE3\x81\x82"},
    {u"\uFFFF", "\xEF\xBF\xBF"},
    {u"\U00010000", "\xF0\x90\x80\x80"},    // the first supplementary code point
    {u"\U0001F600x", "\xF0\x9F\x98\x80x"},
    {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},    // the last code point
};

TEST(Utf, ValidTextRoundTrips) {
  for (const Pair& p : kValid) {
    EXPECT_EQ(Utf16ToUtf8(p.utf16), p.utf8);
    EXPECT_EQ(Utf8ToUtf16(p.utf8), p.utf16) << p.utf8;
  }
}

TEST(Utf, EachByteOfAnInvalidSequenceIsOneReplacement) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\x80", u"\uFFFD"},                           // a continuation byte alone
      {"a\xC3", u"a\uFFFD"},                         // truncated at the end
      {"\xE4\xB8x", u"\uFFFD\uFFFDx"},               // truncated before a plain byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf, LoneSurrogatesBecomeReplacements) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800)}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xDC00), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf, CodePointsOneAtATime) {
  const std::u16string s = std::u16string(u"a\U0001F600") + char16_t(0xD800);
  std::size_t i = 0;
  EXPECT_EQ(NextCodePoint(s, i), U'a');
  EXPECT_EQ(NextCodePoint(s, i), U'\U0001F600');
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(NextCodePoint(s, i), char32_t(0xD800));  // a lone surrogate stands for itself
  EXPECT_EQ(i, s.size());

  std::size_t len = 0;
  EXPECT_EQ(DecodeUtf8("\xE4\xB8\x80", 0, &len), U'\u4E00');
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(DecodeUtf8("x\xE4\xB8", 1, &len), char32_t(0xFFFD));
  EXPECT_EQ(len, 1u);

  std::string out;
  AppendUtf8(out, 0x110000);
  AppendUtf8(out, 0xDFFF);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
