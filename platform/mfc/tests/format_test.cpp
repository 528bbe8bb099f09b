/*
 * Compares the output of mfc::Format, and of CString's Format and AppendFormat, with literal
 * expected texts. Three tests hold tables whose calls run while the table is built; a loop then
 * compares the rows as UTF-8. The locale test stands apart, as it changes state of the whole
 * process, namely the numeric locale and LOCPATH, to show that the output does not follow it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "platform/mfc/cstring.h"

namespace {

// Both sides of a comparison pass through here, so that a failure prints readable text.
std::string U8(const std::u16string& s) { return CString(s).ToUtf8(); }

struct Row {
  const char16_t* expected;
  std::u16string actual;
};

// Each row: what the C library of the original platform prints, and what we print.
TEST(Format, Integers) {
  // Precision applies before width: %5.3d turns 42 into 042 and then pads with blanks to five.
  // With the zero flag the sign comes before the zeros, as in -0042. A negative * width means
  // left-justified, so -3 pads 7 on the right. Zero with precision 0 prints nothing. The h prefix
  // keeps 16 bits, so -1 becomes 65535. Under the l prefix -1L prints as 32 bits, eight digits,
  // while ll and I64 give sixteen.
  const Row rows[] = {
      {u"42", mfc::Format(u"%d", 42)},
      {u"-42", mfc::Format(u"%i", -42)},
      {u"   42", mfc::Format(u"%5d", 42)},
      {u"42   |", mfc::Format(u"%-5d|", 42)},
      {u"00042", mfc::Format(u"%05d", 42)},
      {u"-0042", mfc::Format(u"%05d", -42)},
      {u"+42", mfc::Format(u"%+d", 42)},
      {u" 42", mfc::Format(u"% d", 42)},
      {u"  042", mfc::Format(u"%5.3d", 42)},
      {u"", mfc::Format(u"%.0d", 0)},
      {u"4294967295", mfc::Format(u"%u", -1)},
      {u"4294967295", mfc::Format(u"%lu", static_cast<LONG>(-1))},
      {u"ffffffff", mfc::Format(u"%x", -1)},
      {u"FFFFFFFF", mfc::Format(u"%X", -1)},
      {u"ffffffff", mfc::Format(u"%lx", -1L)},  // long is 32 bits on the add-in's platform
      {u"ffffffffffffffff", mfc::Format(u"%llx", -1LL)},
      {u"ffffffffffffffff", mfc::Format(u"%I64x", static_cast<std::int64_t>(-1))},
      {u"800AC472", mfc::Format(u"%0lX", static_cast<HRESULT>(0x800AC472))},
      {u"0x800ac472", mfc::Format(u"0x%x", static_cast<HRESULT>(0x800AC472))},
      {u"000000FF", mfc::Format(u"%08X", 255)},
      {u"0x00ff", mfc::Format(u"%#06x", 255)},
      {u"0XFF", mfc::Format(u"%#X", 255)},
      {u"0", mfc::Format(u"%#x", 0)},
      {u"017", mfc::Format(u"%#o", 15)},
      {u"-1", mfc::Format(u"%d", 0xFFFFFFFFu)},  // a DWORD read as int
      {u"12345678901", mfc::Format(u"%ld", 12345678901LL)},  // too wide for 32 bits: kept whole
      {u"-9223372036854775808", mfc::Format(u"%lld", INT64_MIN)},
      {u"18446744073709551615", mfc::Format(u"%llu", UINT64_MAX)},
      {u"65535", mfc::Format(u"%hu", -1)},
      {u"  7", mfc::Format(u"%*d", 3, 7)},
      {u"7  |", mfc::Format(u"%*d|", -3, 7)},
      {u"007", mfc::Format(u"%.*d", 3, 7)},
      {u"1", mfc::Format(u"%d", true)},
      {u"65", mfc::Format(u"%d", 'A')},
      {u"3", mfc::Format(u"%d", 3.9)},  // a double under %d: its integer part, never garbage
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows.
  for (const auto& r : rows) EXPECT_EQ(U8(r.actual), U8(r.expected));
}

TEST(Format, FloatingPoint) {
  // %g keeps six significant digits and changes to exponent form when the exponent is below -4 or
  // reaches the precision: 100000 and 0.0001 stay plain, 1e6 and 0.00001 do not. The # flag keeps
  // trailing zeros and the decimal point, so 1.0 gives 1.00000. Rounding happens before the text
  // is cut: 123456.7 becomes 123457. Negative zero keeps its sign.
  const Row rows[] = {
      {u"1.5", mfc::Format(u"%g", 1.5)},
      {u"0.1", mfc::Format(u"%g", 0.1)},
      {u"100000", mfc::Format(u"%g", 100000.0)},
      {u"1e+06", mfc::Format(u"%g", 1e6)},
      {u"1e-05", mfc::Format(u"%g", 0.00001)},
      {u"0.0001", mfc::Format(u"%g", 0.0001)},
      {u"123457", mfc::Format(u"%g", 123456.7)},
      {u"1.23457e+06", mfc::Format(u"%g", 1234567.0)},
      {u"2.5", mfc::Format(u"%g", 2.5f)},
      {u"0", mfc::Format(u"%g", 0.0)},
      {u"-0", mfc::Format(u"%g", -0.0)},
      {u"1.000", mfc::Format(u"%#.4g", 1.0)},
      {u"1.00000", mfc::Format(u"%#g", 1.0)},
      {u"1.E+10", mfc::Format(u"%#.1G", 1e10)},
      {u"3.14", mfc::Format(u"%.2f", 3.14159)},
      {u"3.141590", mfc::Format(u"%f", 3.14159)},
      {u"3", mfc::Format(u"%.0f", 3.4)},
      {u"3.", mfc::Format(u"%#.0f", 3.4)},
      {u"  -3.1", mfc::Format(u"%6.1f", -3.14)},
      {u"-003.1", mfc::Format(u"%06.1f", -3.14)},
      {u"+3.1  |", mfc::Format(u"%-+6.1f|", 3.14)},
      {u" 2.50", mfc::Format(u"% .2f", 2.5)},
      {u"1.234560e+02", mfc::Format(u"%e", 123.456)},
      {u"1.23E-07", mfc::Format(u"%.2E", 1.23e-7)},
      {u"2e+00", mfc::Format(u"%.0e", 2.0)},
      {u"0x1.8p+1", mfc::Format(u"%a", 3.0)},
      {u"inf", mfc::Format(u"%f", 1.0 / 0.0)},
      {u"-INF", mfc::Format(u"%F", -1.0 / 0.0)},
      {u"  inf", mfc::Format(u"%05g", 1.0 / 0.0)},  // no zero padding for infinity
      {u"7.000000", mfc::Format(u"%f", 7)},          // an integer under %f: converted
      {u"0.000001", mfc::Format(u"%f", 0.000001)},
  };
  for (const auto& r : rows) EXPECT_EQ(U8(r.actual), U8(r.expected));
}

// Builds a locale whose decimal point is a comma in a temporary folder (localedef from a
// four-line source takes milliseconds), so the test does not depend on installed locales.
bool UseCommaDecimalLocale(std::string& folder) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/qg_locale_XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  // Set as soon as the folder exists, so the caller can remove it even when a later step fails.
  folder = tmpl;
  const std::string src = folder + "/comma.src";
  if (FILE* f = std::fopen(src.c_str(), "w")) {
    std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", f);
    std::fclose(f);
  } else {
    return false;
  }
  // The source defines LC_NUMERIC alone, which localedef warns about; -c makes it write the locale
  // in spite of warnings.
  const std::string cmd = "localedef -c -i " + src + " -f ANSI_X3.4-1968 " + folder + "/qg_COMMA >/dev/null 2>&1";
  // This catches only a failure to start the command. Whether localedef succeeded shows below,
  // when the locale is loaded.
  if (std::system(cmd.c_str()) == -1) return false;
  // Has to precede setlocale, which looks for the locale's files in this folder.
  setenv("LOCPATH", folder.c_str(), 1);
  // A locale that loads is not enough: the comma itself is checked, as the test means nothing
  // without it.
  return std::setlocale(LC_NUMERIC, "qg_COMMA") != nullptr && std::localeconv()->decimal_point[0] == ',';
}

// The registry stores reals as "%g" text and the companion parses them back: a user's locale
// with a decimal comma must not change the text.
TEST(Format, NumbersIgnoreTheLocale) {
  // A null name only queries the locale. The result is copied because a later setlocale call may
  // overwrite the returned text.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::string folder;
  if (!UseCommaDecimalLocale(folder)) {
    // An empty name means that no folder was made, so there is nothing to remove.
    if (!folder.empty()) (void)std::system(("rm -rf " + folder).c_str());
    GTEST_SKIP() << "localedef cannot build a comma-decimal locale here";
  }
  char c[32];
  // A control: if snprintf printed a point here, the checks below would pass without proving
  // anything.
  std::snprintf(c, sizeof c, "%g", 0.5);
  EXPECT_STREQ(c, "0,5");  // the C library does follow the locale
  EXPECT_EQ(U8(mfc::Format(u"%g", 0.5)), "0.5");
  EXPECT_EQ(U8(mfc::Format(u"%g", 1234567.0)), "1.23457e+06");
  EXPECT_EQ(U8(mfc::Format(u"%.3f", 1234.5)), "1234.500");
  EXPECT_EQ(U8(mfc::Format(u"%e", 0.25)), "2.500000e-01");
  EXPECT_EQ(U8(mfc::Format(u"%#.0f", 2.0)), "2.");
  // Integers have to come out without the locale's thousands separator as well.
  EXPECT_EQ(U8(mfc::Format(u"%d", 1234567)), "1234567");
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
  (void)std::system(("rm -rf " + folder).c_str());
}

TEST(Format, StringsAndCharacters) {
  const CString text(u"Zeichen");
  const std::u16string u16(u"vier");
  const char16_t* nullWide = nullptr;
  // %s takes wide text, while %S and %hs take narrow text and decode it as UTF-8. %C widens one
  // byte to the character of the same number, so 0xE9 gives é. Precision limits the characters
  // taken, so %.3s of Zeichen gives Zei. Arguments are used in order, and a directive left without
  // one is printed as written, as in "1 [%s]". %p pads to sixteen digits without a 0x prefix.
  const Row rows[] = {
      {u"Tarvo Quillgrid Error: Unknown error 0x800AC472, 7, -1, 7, 3",
       mfc::Format(u"Tarvo Quillgrid Error: %s, %d, %d, %d, %d", u"Unknown error 0x800AC472", 7, -1, 7, 3)},
      {u"[Zeichen]", mfc::Format(u"[%s]", text)},
      {u"[Zeichen]", mfc::Format(u"[%s]", static_cast<LPCWSTR>(text))},
      {u"[vier]", mfc::Format(u"[%s]", u16)},
      {u"[Excelデータ]", mfc::Format(u"[%s]", u"Excelデータ")},
      {u"[   ab]", mfc::Format(u"[%5s]", u"ab")},
      {u"[ab   ]", mfc::Format(u"[%-5s]", u"ab")},
      {u"[Zei]", mfc::Format(u"[%.3s]", text)},
      {u"[(null)]", mfc::Format(u"[%s]", nullWide)},
      {u"[narrow]", mfc::Format(u"[%S]", "narrow")},
      {u"[grüß]", mfc::Format(u"[%S]", "gr\xC3\xBC\xC3\x9F")},
      {u"[grüß]", mfc::Format(u"[%hs]", "gr\xC3\xBC\xC3\x9F")},
      {u"[wide]", mfc::Format(u"[%ls]", u"wide")},
      {u"[(?)]", mfc::Format(u"[%s]", 42)},  // not a string: a placeholder, not a crash
      {u"[x]", mfc::Format(u"[%c]", u'x')},
      {u"[デ]", mfc::Format(u"[%c]", u'デ')},
      {u"[A]", mfc::Format(u"[%c]", 65)},
      {u"[  x]", mfc::Format(u"[%3c]", u'x')},
      {u"[é]", mfc::Format(u"[%C]", static_cast<char>(0xE9))},
      {u"100%", mfc::Format(u"%d%%", 100)},
      {u"[%d]", mfc::Format(u"[%d]")},          // missing argument: the directive stays
      {u"1 [%s]", mfc::Format(u"%d [%s]", 1)},
      {u"[%y]", mfc::Format(u"[%y]", 1)},      // unknown conversion stays
      {u"trailing %", mfc::Format(u"trailing %")},
      {u"1", mfc::Format(u"%d", 1, 2, 3)},      // extra arguments are ignored
      {u"0000000000001234", mfc::Format(u"%p", reinterpret_cast<void*>(0x1234))},
  };
  for (const auto& r : rows) EXPECT_EQ(U8(r.actual), U8(r.expected));
}

TEST(Format, CStringFormatAndAppendFormat) {
  CString s;
  s.Format(u"Table Size: %d rows X %d columns", 3, 4);
  EXPECT_EQ(s, u"Table Size: 3 rows X 4 columns");
  // AppendFormat keeps the existing text, while Format replaces it. The CString is passed as an
  // object, without a cast to a pointer.
  s.AppendFormat(u" (%s)", CString(u"ok"));
  EXPECT_EQ(s, u"Table Size: 3 rows X 4 columns (ok)");
  s.Format(u"Invalid range: %ld, %ld", 60L, 12L);
  EXPECT_EQ(s, u"Invalid range: 60, 12");
  // The result has to be complete before s is overwritten, because the argument is s itself.
  s.Format(u"%s", s);  // formatting a string with itself reads the old text
  EXPECT_EQ(s, u"Invalid range: 60, 12");
}

}  // namespace
