// EscapeCellText and the field writers: escaping for MTEXT and cutting at the field's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "reader/cell_readers.h"
#include "reader/field_text.h"

namespace {

struct EscapeCase {
  std::u16string source;
  std::u16string expected;
};

TEST(EscapeCellText, EscapesBackslashAndBracesOnly) {
  const EscapeCase cases[] = {
      {u"Total {net} C:\\x", u"Total \\{net\\} C:\\\\x"},
      {u"a{b}c", u"a\\{b\\}c"},
      {u"\\\\", u"\\\\\\\\"},
      {u"}{", u"\\}\\{"},
      {u"line one\nline two\r\n\ttab", u"line one\nline two\r\n\ttab"},
      {u"100% ^ | ; \" '", u"100% ^ | ; \" '"},
      {u"\u65e5\u672c {\u8a9e}", u"\u65e5\u672c \\{\u8a9e\\}"},
      {u"", u""},
      {u"\U0001F600{", u"\U0001F600\\{"},
      {std::u16string(u"\xD800{", 2), std::u16string(u"\xD800\\{", 3)},  // a lone surrogate is no pair
      {std::u16string(u"x\xD800", 2), std::u16string(u"x\xD800", 2)},
  };
  for (const EscapeCase& c : cases) {
    WCHAR field[64] = {};
    const std::size_t n = EscapeCellText(c.source, field);
    EXPECT_EQ(std::u16string(field), c.expected) << "source length " << c.source.size();
    EXPECT_EQ(n, c.expected.size());
  }
}

TEST(EscapeCellText, EndsTheTextAtAnEmbeddedNul) {
  // A NUL inside the text ends the field's string, as it would for the companion: nothing after
  // it is written, so the units after the terminator stay zero.
  const std::u16string source(u"a\0b", 3);
  WCHAR field[8] = {};
  EXPECT_EQ(EscapeCellText(source, field), 1u);
  EXPECT_EQ(field[0], u'a');
  for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(field[k], 0) << k;
}

// A field of 6 units with a guard after it: every cut keeps the terminator inside the field
// and never splits an escape pair or a surrogate pair.
TEST(EscapeCellText, CutsWithoutSplittingPairsOrOverrunning) {
  const EscapeCase cases[] = {
      {u"abcdefgh", u"abcde"},
      {u"abcd{", u"abcd"},         // "\{" would need units 4 and 5: left out whole
      {u"abc{d", u"abc\\{"},       // the pair fits exactly
      {u"abcd\U0001F600", u"abcd"},  // the surrogate pair would not fit
      {u"abc\U0001F600x", u"abc\U0001F600"},
      {u"{{{", u"\\{\\{"},
  };
  for (const EscapeCase& c : cases) {
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), WCHAR(0xAAAA));
    const std::size_t n = EscapeCellText(c.source, buffer, 6);
    EXPECT_EQ(std::u16string(buffer, n), c.expected);
    EXPECT_EQ(buffer[n], 0);
    EXPECT_EQ(buffer[6], 0xAAAA) << "written past the field";
    EXPECT_EQ(buffer[7], 0xAAAA);
  }
}

TEST(EscapeCellText, LongestCarriedTextOfBracesIsCutAtAPairInTheRecord) {
  // 4095 braces would take 8190 units escaped: the record keeps the first 2047 pairs.
  const std::u16string source(4095, u'{');
  CellRecord record = {};
  const std::size_t n = EscapeCellText(source, record.szText);
  EXPECT_EQ(n, 4094u);
  EXPECT_EQ(record.szText[4093], u'{');
  EXPECT_EQ(record.szText[4094], 0);
  EXPECT_EQ(record.szText[4095], 0);
  EXPECT_EQ(record.szFormula[0], 0);
}

TEST(CopyToField, CutsBeforeTheTerminatorAndZeroesTheRest) {
  WCHAR field[6];
  std::fill(std::begin(field), std::end(field), WCHAR(0x5555));
  EXPECT_EQ(CopyToField(field, u"ab"), 2u);
  EXPECT_EQ(std::u16string(field, 6), std::u16string(u"ab\0\0\0\0", 6));

  EXPECT_EQ(CopyToField(field, u"abcdefgh"), 5u);
  EXPECT_EQ(std::u16string(field, 6), std::u16string(u"abcde\0", 6));

  // A shorter text over a longer one leaves no trace of the longer one.
  EXPECT_EQ(CopyToField(field, u"x"), 1u);
  EXPECT_EQ(std::u16string(field, 6), std::u16string(u"x\0\0\0\0\0", 6));

  EXPECT_EQ(CopyToField(field, u"abcd\U0001F600"), 4u);
  EXPECT_EQ(field[4], 0);
}

}  // namespace
