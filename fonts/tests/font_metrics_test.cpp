// Font metrics over the fonts of this machine (Carlito and Liberation are set-up packages).
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "fonts/font_metrics.h"

namespace qg::fonts {
namespace {

TEST(FontMetrics, OfficeFontsResolveToMetricCompatibleFamilies) {
  FontMetrics& m = FontMetrics::Default();
  struct Row { std::u16string name; const char* family; };
  for (const Row& row : std::vector<Row>{{u"Calibri", "Carlito"},
                                         {u"calibri", "Carlito"},
                                         {u"Arial", "Liberation Sans"},
                                         {u"Times New Roman", "Liberation Serif"},
                                         {u"Courier New", "Liberation Mono"}}) {
    Font f = m.Resolve(FontSpec{row.name, 11, false, false});
    EXPECT_EQ(f.family(), row.family) << std::string(row.name.begin(), row.name.end());
    EXPECT_FALSE(f.file().empty());
  }
  EXPECT_EQ(FontMetrics::SubstituteFamily("CALIBRI"), "Carlito");
  EXPECT_EQ(FontMetrics::SubstituteFamily("Futura Book"), "Futura Book");
}

// The CJK fonts Excel files name: full-width ideographs and half-width Latin, never a full em
// for a Latin character. Fixed-cell faces draw on whole pixels: 11 pt is 15 pixels, so the
// half cell is 8 (the 8.38-character standard width of SimSun 11 and MS PGothic 11 books is
// 72 pixels: a maximum digit width of 8).
TEST(FontMetrics, CjkFontsHaveFullWidthIdeographsAndHalfWidthLatin) {
  FontMetrics& m = FontMetrics::Default();
  struct Row { std::u16string name; const char* family; };
  for (const Row& row : std::vector<Row>{{u"SimSun", "Noto Sans Mono CJK SC"},
                                         {u"宋体", "Noto Sans Mono CJK SC"},
                                         {u"MS Gothic", "Noto Sans Mono CJK JP"},
                                         {u"ＭＳ 明朝", "Noto Sans Mono CJK JP"},
                                         {u"MS PGothic", "Noto Sans CJK JP"},
                                         {u"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
                                         {u"Meiryo", "Noto Sans CJK JP"},
                                         {u"Yu Gothic", "Noto Sans CJK JP"},
                                         {u"Malgun Gothic", "Noto Sans CJK KR"},
                                         {u"PMingLiU", "Noto Sans CJK TC"}}) {
    Font f = m.Resolve(FontSpec{row.name, 11, false, false});
    const std::string name(f.family());
    EXPECT_EQ(name, row.family);
    EXPECT_NEAR(f.CharWidthPx(U'\u6771'), 15, 0.5) << name;     // one em
    EXPECT_NEAR(f.CharWidthPx(U'0'), 0.5 * 15, 1) << name;       // half an em
    EXPECT_LT(f.TextWidthPx(u"2023/04/01"), 10 * 0.6 * 15) << name;
    EXPECT_EQ(f.MaxDigitWidthPx(), 8) << name;
  }
  // A fixed-cell face: every Latin character is one half cell.
  Font simsun = m.Resolve(FontSpec{u"SimSun", 11, false, false});
  EXPECT_EQ(simsun.TextWidthPx(u"iW.0"), 4 * 8);
  EXPECT_EQ(simsun.TextWidthPx(u"\u6771\u4eac"), 2 * 15);
}

// A font this machine has no face for is measured narrow (Carlito), never in fontconfig's
// wide last resort, so that a value Excel shows is not taken for one too wide to show.
TEST(FontMetrics, UnknownFontsMeasureOnTheNarrowSide) {
  FontMetrics& m = FontMetrics::Default();
  Font unknown = m.Resolve(FontSpec{u"No Such Font 12345", 11, false, false});
  EXPECT_EQ(unknown.family(), "Carlito");
  Font carlito = m.Resolve(FontSpec{u"Calibri", 11, false, false});
  EXPECT_EQ(unknown.TextWidthPx(u"$1,234,567.89"), carlito.TextWidthPx(u"$1,234,567.89"));
  // Fonts with no compatible face go to one no wider, and keep their own digit width for the
  // column widths (Verdana 10: 8 pixels; Tahoma 10: 7).
  EXPECT_EQ(m.MaxDigitWidthPx(FontSpec{u"Verdana", 10, false, false}), 8);
  EXPECT_EQ(m.MaxDigitWidthPx(FontSpec{u"Tahoma", 10, false, false}), 7);
  EXPECT_EQ(m.Resolve(FontSpec{u"Verdana", 10, false, false}).family(), "DejaVu Sans");
}

// Ascent and descent are the face's Windows metrics: Carlito (as Calibri) 0.952 and 0.269 em,
// Liberation Sans (as Arial) 0.905 and 0.212 em.
// Three spaces of Calibri 11 (0.2261 em each) are an indent level: 10 pixels before rounding.
TEST(FontMetrics, LatinAdvancesBeforeRounding) {
  Font calibri = FontMetrics::Default().Resolve(FontSpec{u"Calibri", 11, false, false});
  EXPECT_NEAR(3 * calibri.LatinAdvancePx(u' '), 10, 0.1);
  EXPECT_EQ(calibri.CharWidthPx(U' '), 3);
  EXPECT_EQ(calibri.LatinAdvancePx(u'\u4E00'), 0);
}

TEST(FontMetrics, AscentAndDescentAreTheWindowsMetrics) {
  FontMetrics& m = FontMetrics::Default();
  Font calibri = m.Resolve(FontSpec{u"Calibri", 11, false, false});
  EXPECT_EQ(calibri.AscentPx(), 14);
  EXPECT_EQ(calibri.DescentPx(), 4);
  Font arial = m.Resolve(FontSpec{u"Arial", 20, false, false});
  EXPECT_EQ(arial.AscentPx(), 24);
  EXPECT_EQ(arial.DescentPx(), 6);
}

TEST(FontMetrics, MaximumDigitWidthMatchesExcel) {
  FontMetrics& m = FontMetrics::Default();
  EXPECT_EQ(m.MaxDigitWidthPx(FontSpec{u"Calibri", 11, false, false}), 7);
  EXPECT_EQ(m.MaxDigitWidthPx(FontSpec{u"Arial", 10, false, false}), 7);
  // Bigger type, wider digits.
  EXPECT_GT(m.MaxDigitWidthPx(FontSpec{u"Calibri", 20, false, false}), 7);
}

TEST(FontMetrics, TextWidthsAddUpAndFollowTheFace) {
  FontMetrics& m = FontMetrics::Default();
  Font calibri = m.Resolve(FontSpec{u"Calibri", 11, false, false});
  EXPECT_EQ(calibri.TextWidthPx(u""), 0);
  EXPECT_EQ(calibri.TextWidthPx(u"00000000"), 56);
  EXPECT_DOUBLE_EQ(calibri.TextWidthPx(u"ab"), calibri.CharWidthPx(U'a') + calibri.CharWidthPx(U'b'));
  EXPECT_DOUBLE_EQ(calibri.TextWidthPt(u"00000000"), 42);
  // Narrow and wide letters differ in a proportional face, not in a monospaced one.
  EXPECT_LT(calibri.TextWidthPx(u"iiii"), calibri.TextWidthPx(u"WWWW"));
  Font mono = m.Resolve(FontSpec{u"Courier New", 10, false, false});
  EXPECT_EQ(mono.TextWidthPx(u"iiii"), mono.TextWidthPx(u"WWWW"));
  // Bold is wider than regular for the same text.
  Font bold = m.Resolve(FontSpec{u"Arial", 10, true, false});
  Font regular = m.Resolve(FontSpec{u"Arial", 10, false, false});
  EXPECT_GT(bold.TextWidthPx(u"Quillgrid totals"), regular.TextWidthPx(u"Quillgrid totals"));
  // Twice the size, about twice the width.
  Font big = m.Resolve(FontSpec{u"Arial", 20, false, false});
  EXPECT_NEAR(big.TextWidthPx(u"Quillgrid totals"), 2 * regular.TextWidthPx(u"Quillgrid totals"), 8);
}

TEST(FontMetrics, CharactersMissingFromTheFaceAreMeasuredElsewhere) {
  FontMetrics& m = FontMetrics::Default();
  Font calibri = m.Resolve(FontSpec{u"Calibri", 11, false, false});
  // Japanese is not in Carlito: measured in a CJK face, about one em each.
  double w = calibri.TextWidthPx(u"\u6771\u4eac");
  EXPECT_GT(w, 2 * 0.8 * calibri.ppem());
  EXPECT_LT(w, 2 * 1.2 * calibri.ppem());
  // A character outside the BMP (surrogate pair) counts once, control characters not at all.
  EXPECT_EQ(calibri.TextWidthPx(u"\t\r\n"), 0);
  EXPECT_GT(calibri.TextWidthPx(u"\U0001F600"), 0);
}

TEST(FontMetrics, OddSpecsStillMeasure) {
  FontMetrics& m = FontMetrics::Default();
  Font empty = m.Resolve(FontSpec{u"", 11, false, false});
  EXPECT_EQ(empty.family(), "Carlito");  // an empty name is the default font
  Font zero = m.Resolve(FontSpec{u"Arial", 0, false, false});
  EXPECT_DOUBLE_EQ(zero.ppem(), 11 * 96.0 / 72.0);
  Font nan = m.Resolve(FontSpec{u"Arial", std::numeric_limits<double>::quiet_NaN(), false, false});
  EXPECT_DOUBLE_EQ(nan.ppem(), 11 * 96.0 / 72.0);
}

TEST(FontMetrics, SeparateInstancesAndThreadsAgree) {
  FontMetrics own;
  FontSpec spec{u"Calibri", 11, false, false};
  const double expected = FontMetrics::Default().Resolve(spec).TextWidthPx(u"\u3042\u3044 Total 123");
  EXPECT_EQ(own.Resolve(spec).TextWidthPx(u"\u3042\u3044 Total 123"), expected);
  std::vector<std::thread> threads;
  std::vector<double> results(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k) {
        results[static_cast<std::size_t>(i)] =
            own.Resolve(spec).TextWidthPx(std::u16string(1, static_cast<char16_t>(0x4E00 + k)) + u" Total 123");
      }
    });
  }
  for (auto& t : threads) t.join();
  for (double r : results) EXPECT_GT(r, 0);
}

}  // namespace
}  // namespace qg::fonts
