/*
 * Checks CString against short literal texts, with much weight on the edges: null pointers,
 * negative or oversized positions, empty patterns and text beyond ASCII. The tests share no state,
 * but within a test one string often goes through several edits, so each expectation depends on
 * the lines before it.
 */
#include "platform/mfc/cstring.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

namespace {

TEST(CString, ConstructionAndLength) {
  EXPECT_TRUE(CString().IsEmpty());
  // The cast selects the wide-character constructor; a null pointer gives an empty string.
  EXPECT_EQ(CString(static_cast<LPCWSTR>(nullptr)).GetLength(), 0);
  EXPECT_EQ(CString(u"abc").GetLength(), 3);
  EXPECT_EQ(CString(u"abcdef", 4), u"abcd");
  // A negative length is taken as zero.
  EXPECT_EQ(CString(u"abc", -2), u"");
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  EXPECT_EQ(CString(u'x', 0), u"");
  // Six bytes become four characters, as each of the two pairs starting with C3 decodes to one.
  EXPECT_EQ(CString("gr\xC3\xBC\xC3\x9F"), u"grüß");  // from UTF-8
  EXPECT_EQ(CString(std::u16string(u"std")), u"std");
  CString s(u"abc");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, CharacterAccess) {
  CString s(u"abc");
  EXPECT_EQ(s.GetAt(1), u'b');
  EXPECT_EQ(s[2], u'c');
  EXPECT_EQ(s.GetAt(3), 0);   // out of range reads nothing
  EXPECT_EQ(s.GetAt(-1), 0);
  s.SetAt(0, u'X');
  s.SetAt(5, u'Y');  // ignored
  EXPECT_EQ(s, u"Xbc");
  LPCWSTR p = s;
  // The index equal to the length is readable through the raw pointer and holds the terminator.
  EXPECT_EQ(p[3], 0);  // terminated
}

TEST(CString, ConcatenationAndComparison) {
  CString a(u"foo");
  a += u"bar";
  a += u'!';
  a += CString(u"?");
  EXPECT_EQ(a, u"foobar!?");
  EXPECT_EQ(u"<" + CString(u"x") + u">", u"<x>");
  EXPECT_EQ(CString(u"x") + u'y', u"xy");
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
  EXPECT_TRUE(CString(u"a") < u"b");
  EXPECT_TRUE(u"a" == CString(u"a"));
  // Operator comparison is case-sensitive, unlike CompareNoCase.
  EXPECT_TRUE(CString(u"a") != u"A");
  EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
  EXPECT_GT(CString(u"abc").Compare(u"ab"), 0);
  EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
  std::map<CString, int> m{{u"b", 2}, {u"a", 1}};
  // "b" is inserted first, so finding 1 at the front shows that the map is ordered by text.
  EXPECT_EQ(m.begin()->second, 1);
  std::unordered_set<CString> set{CString(u"x")};
  // The lookup uses a second object, so hash and equality must both depend on the text and not on
  // the object.
  EXPECT_EQ(set.count(CString(u"x")), 1u);
}

TEST(CString, CompareNoCaseFoldsBeyondAscii) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  } cases[] = {
      {u"Quillgrid Options", u"QUILLGRID OPTIONS", 0},
      {u"ÄÖÜ", u"äöü", 0},
      {u"Ÿ", u"ÿ", 0},
      {u"ŁÓDŹ", u"łódź", 0},
      {u"ΑΒΓ", u"αβγ", 0},
      {u"МОСКВА", u"москва", 0},
      {u"ＡＢＣ", u"ａｂｃ", 0},
      {u"abc", u"abd", -1},
      {u"abd", u"ABC", 1},
      {u"ab", u"ABC", -1},
      {u"×", u"÷", -1},  // not letters: compared as they are
  };
  // Results are compared exactly, so CompareNoCase must return -1, 0 or 1 and not just a value of
  // the right sign. "ab" sorts before "ABC" because it is a folded prefix. The signs × and ÷ are
  // 0x20 apart, like many Latin letter pairs, so folding by a fixed offset would wrongly make them
  // equal.
  for (const auto& c : cases) EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.expected) << CString(c.a).ToUtf8();
}

TEST(CString, UpperLower) {
  CString s(u"Straße Ärger ÿ ĳ ﬀ ａ");
  // ß and ﬀ stay as they are: their full capital forms need two characters, while this conversion
  // maps one to one.
  EXPECT_EQ(CString(s).MakeUpper(), u"STRAßE ÄRGER Ÿ Ĳ ﬀ Ａ");
  EXPECT_EQ(CString(u"ÀÉÎÕÜ ΣΩ Ё").MakeLower(), u"àéîõü σω ё");
  EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");
}

TEST(CString, Find) {
  CString s(u"a,b,,c");
  EXPECT_EQ(s.Find(u','), 1);
  EXPECT_EQ(s.Find(u',', 2), 3);
  // A start beyond the end finds nothing.
  EXPECT_EQ(s.Find(u',', 99), -1);
  EXPECT_EQ(s.Find(u",,"), 3);
  EXPECT_EQ(s.Find(u"x"), -1);
  // The text has six characters, so 6 is its end; an empty pattern still matches there.
  EXPECT_EQ(s.Find(u"", 6), 6);
  EXPECT_EQ(s.ReverseFind(u','), 4);
  EXPECT_EQ(s.ReverseFind(u'x'), -1);
  // The earliest position in the text counts, not the order of the set: b is at 2, c at 5.
  EXPECT_EQ(s.FindOneOf(u"cb"), 2);
  EXPECT_EQ(s.FindOneOf(u""), -1);
}

TEST(CString, ExtractionClamps) {
  CString s(u"Hello");
  EXPECT_EQ(s.Left(2), u"He");
  EXPECT_EQ(s.Left(99), u"Hello");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Right(3), u"llo");
  EXPECT_EQ(s.Right(99), u"Hello");
  EXPECT_EQ(s.Mid(1), u"ello");
  EXPECT_EQ(s.Mid(1, 2), u"el");
  EXPECT_EQ(s.Mid(4, 10), u"o");
  EXPECT_EQ(s.Mid(9), u"");
  // The negative start moves to 0 and the count stays 2; it is not shortened by the three missing
  // positions.
  EXPECT_EQ(s.Mid(-3, 2), u"He");
  EXPECT_EQ(s.SpanIncluding(u"Hel"), u"Hell");
  EXPECT_EQ(s.SpanExcluding(u"lo"), u"He");
}

TEST(CString, Tokenize) {
  CString s(u",a,,b ,c,");
  int pos = 0;
  std::vector<CString> parts;
  // The end is signalled by pos and not by an empty token. Runs of separators yield no empty
  // parts, and blanks such as the one in "b " are kept.
  for (CString t = s.Tokenize(u",", pos); pos != -1; t = s.Tokenize(u",", pos)) parts.push_back(t);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], u"a");
  EXPECT_EQ(parts[1], u"b ");
  EXPECT_EQ(parts[2], u"c");
}

TEST(CString, Trim) {
  // The ideographic space U+3000 and the no-break space U+00A0 are trimmed like ordinary blanks.
  EXPECT_EQ(CString(u" \t\r\n x y \u3000\u00A0").Trim(), u"x y");
  EXPECT_EQ(CString(u"  x  ").TrimLeft(), u"x  ");
  EXPECT_EQ(CString(u"  x  ").TrimRight(), u"  x");
  EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), u"a");
  EXPECT_EQ(CString(u"-+a+-").Trim(u"+-"), u"a");
  EXPECT_EQ(CString(u"-+a+-").TrimLeft(u"+-"), u"a+-");
  EXPECT_EQ(CString(u"-+a+-").TrimRight(u"-"), u"-+a+");
  EXPECT_EQ(CString(u"aaa").Trim(u'a'), u"");
  EXPECT_EQ(CString(u"   ").Trim(), u"");
  EXPECT_EQ(CString(u"abc").Trim(u""), u"abc");
}

TEST(CString, ReplaceRemoveInsertDelete) {
  CString s(u"a.b.c");
  EXPECT_EQ(s.Replace(u'.', u'/'), 2);
  EXPECT_EQ(s, u"a/b/c");
  EXPECT_EQ(s.Replace(u"/", u"::"), 2);
  EXPECT_EQ(s, u"a::b::c");
  EXPECT_EQ(s.Replace(u"::", u""), 2);
  EXPECT_EQ(s, u"abc");
  // An empty pattern matches nothing and leaves the text alone.
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Replace(u"q", u"x"), 0);
  CString overlapping(u"aaaa");
  // Matches do not overlap and the result is not searched again: "aaaa" holds two pairs, and the
  // "aa" they leave stays.
  EXPECT_EQ(overlapping.Replace(u"aa", u"a"), 2);
  EXPECT_EQ(overlapping, u"aa");
  CString r(u"a b  c");
  EXPECT_EQ(r.Remove(u' '), 3);
  EXPECT_EQ(r, u"abc");
  EXPECT_EQ(r.Insert(1, u'-'), 4);
  EXPECT_EQ(r, u"a-bc");
  // Insert returns the new length. A position past the end appends, a negative one inserts at the
  // front.
  EXPECT_EQ(r.Insert(99, u"!"), 5);
  EXPECT_EQ(r, u"a-bc!");
  EXPECT_EQ(r.Insert(-5, u"<"), 6);
  EXPECT_EQ(r, u"<a-bc!");
  EXPECT_EQ(r.Delete(1, 2), 4);
  EXPECT_EQ(r, u"<bc!");
  // Only one character is left from position 3, so the count of 10 is cut to 1.
  EXPECT_EQ(r.Delete(3, 10), 3);
  EXPECT_EQ(r, u"<bc");
  EXPECT_EQ(r.Delete(10), 3);
}

TEST(CString, Buffers) {
  CString s(u"abc");
  LPWSTR p = s.GetBuffer(10);
  EXPECT_EQ(p[0], u'a');  // keeps the text
  p[3] = u'd';
  // The old terminator was overwritten, and ReleaseBuffer without a length measures up to the
  // first zero, so a new one is needed.
  p[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"abcd");
  // The pointer is fetched again after each release, as the buffer may have moved. Here the length
  // changes at once.
  p = s.GetBufferSetLength(2);
  EXPECT_EQ(s.GetLength(), 2);
  p[1] = u'Z';
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, u"aZ");
  p = s.GetBuffer(8);
  p[0] = u'x';
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, u"x");
  s.GetBuffer(4);
  s.ReleaseBuffer(100);  // clamped to the buffer
  EXPECT_EQ(s.GetLength(), 4);
}

TEST(CString, Utf8) {
  // Five ASCII bytes are followed by three characters of three bytes each.
  EXPECT_EQ(CString(u"Excelデータ").ToUtf8(), "Excel\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF");
}

}  // namespace
