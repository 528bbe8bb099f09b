/*
 * Runs the tokenizer over short literal texts and compares the complete token list with a table,
 * then checks that calls after the end keep failing.
 */
#include "util/tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The loop stops at the first false, and the same token variable is passed each time, so the check
// after it sees what the failing call left there.
std::vector<std::u16string> Tokens(const std::u16string& source, const std::u16string& delimiters) {
  CTokenizer tokenizer{CString(source), CString(delimiters)};
  std::vector<std::u16string> out;
  CString token;
  while (tokenizer.NextToken(token)) out.push_back(token.str());
  EXPECT_TRUE(token.IsEmpty()) << "the token is emptied when none is left";
  return out;
}

struct Case {
  std::u16string source, delimiters;
  std::vector<std::u16string> expected;
};

TEST(Tokenizer, SplitsAtAnyDelimiterAndSkipsRuns) {
  const Case cases[] = {
      {u"a||b|", u"|", {u"a", u"b"}},
      {u"", u"|", {}},
      {u"|||", u"|", {}},
      {u"x\ny", u"\n|", {u"x", u"y"}},
      {u"$B$2:$C$3,$E$5:$F$6", u",", {u"$B$2:$C$3", u"$E$5:$F$6"}},
      {u",,a,", u",", {u"a"}},
      {u"abc", u"", {u"abc"}},
      // U+017C shares its low byte with '|' (0x7C) and is no delimiter.
      {u"\u017c|\u017cz", u"|", {u"\u017c", u"\u017cz"}},
  };
  // EXPECT_EQ records a mismatch and carries on, so one bad row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.source, c.delimiters), c.expected);
}

TEST(Tokenizer, KeepsAFalseAnswerOnceExhausted) {
  CTokenizer tokenizer{CString(u"a"), CString(u",")};
  CString token;
  EXPECT_TRUE(tokenizer.NextToken(token));
  EXPECT_FALSE(tokenizer.NextToken(token));
  // Asking again after a false must not restart the text.
  EXPECT_FALSE(tokenizer.NextToken(token));
}

}  // namespace
