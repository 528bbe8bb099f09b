// Every dialog template of the add-in's resources, in English and in Japanese, opened as a real
// window: each control is where its template puts it, converted to pixels as the dialog manager
// converts dialog units (computed here from the window's font, not taken from the driver),
// visible, inside the dialog, overlapping no other control the template does not overlap, and
// with room for its caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/qt/tests/qt_test_support.h"
#include "res/res.h"

HINSTANCE MfcTestResources();

namespace {

struct Units {
  int cx, cy;
};

// The dialog manager's conversion: base units from the average width of the 52 letters and
// the height of the font; each edge converted on its own with MulDiv's rounding.
int RoundedMulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2LL * c)); }

QRect ToPixels(const Units& u, int x, int y, int cx, int cy) {
  const int l = RoundedMulDiv(x, u.cx, 4), t = RoundedMulDiv(y, u.cy, 8);
  return QRect(QPoint(l, t), QPoint(RoundedMulDiv(x + cx, u.cx, 4) - 1, RoundedMulDiv(y + cy, u.cy, 8) - 1));
}

// Height: ascent plus descent, each a whole number of pixels (rounded up, as a glyph cell is).
Units UnitsOf(const QFont& font) {
  const QFontMetrics m(font);
  const QFontMetricsF exact(font);
  const int letters = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, static_cast<int>(std::ceil(exact.ascent()) + std::ceil(exact.descent()))};
}

// The Linux faces with the metrics of the Windows faces the templates name (no font: the dialog
// face, at 8 points).
std::string StandIn(const std::u16string& face) {
  const std::string f = CString(face).ToUtf8();
  if (f.empty() || f == "MS Sans Serif" || f == "Microsoft Sans Serif" || f == "MS Shell Dlg") return "Liberation Sans";
  if (f == "MS UI Gothic") return "IPAPGothic";
  return f;
}

bool Near(const QRect& a, const QRect& b) {
  return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 && std::abs(a.right() - b.right()) <= 1 &&
         std::abs(a.bottom() - b.bottom()) <= 1;
}

std::string Str(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

std::string Name(const mfc::DialogTemplate& t) {
  return CString(t.name.ToString()).ToUtf8() + (t.language == LANGID_JAPANESE ? " (ja)" : " (en)");
}

bool IsCombo(const mfc::DialogControl& c) { return CString(c.className).CompareNoCase(u"ComboBox") == 0; }

// What the caption of a control needs: its text's width plus what the style draws beside it.
int NeededWidth(const QWidget* w, const QString& text) {
  const QFontMetrics m(w->font());
  QString plain = text;
  plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  int width = m.horizontalAdvance(plain);
  QStyleOptionButton option;
  option.initFrom(w);
  if (w->inherits("QCheckBox"))
    width += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, w) +
             w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, w);
  else if (w->inherits("QRadioButton"))
    width += w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, w) +
             w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, w);
  else if (w->inherits("QPushButton"))
    width += 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, w) / 2;
  return width;
}

// Every dialog template of a module, of both languages.
std::vector<const mfc::DialogTemplate*> Templates(HINSTANCE resources) {
  std::vector<const mfc::DialogTemplate*> out;
  const auto* module = mfc::CResourceModule::FromHandle(resources);
  if (!module) return out;
  for (const auto& set : module->Sets())
    for (const auto& t : set.dialogs) out.push_back(&t);
  return out;
}

class TemplateLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { QT_TEST_NEEDS_DISPLAY(); }
  void TearDown() override { mfc::SetUiLanguageOverride(0); }
};

// The font, size and controls of host, the widget showing template t (a dialog or a page);
// widgetAt gives the widget of the template's i-th control.
void CheckLayout(const mfc::DialogTemplate& t, QWidget* host, const std::function<QWidget*(std::size_t)>& widgetAt) {
  const QFontInfo info(host->font());
  EXPECT_EQ(info.family().toStdString(), StandIn(t.fontFace));
  // Japanese text needs a Japanese face behind a Latin one.
  if (t.language == LANGID_JAPANESE) EXPECT_TRUE(host->font().families().contains(QStringLiteral("IPAPGothic")));
  EXPECT_EQ(info.pixelSize(), RoundedMulDiv(t.fontSize ? t.fontSize : 8, 96, 72));
  const Units u = UnitsOf(host->font());
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->size(), ToPixels(u, 0, 0, t.cx, t.cy).size());
  const QRect inside = host->rect();
  std::vector<QRect> placed;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const mfc::DialogControl& c = t.controls[i];
    SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + CString(c.text).ToUtf8() + "\"");
    QWidget* w = widgetAt(i);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("controlId").toInt(), c.id);
    const QRect want = ToPixels(u, c.x, c.y, c.cx, c.cy);
    const QRect got = w->geometry();
    if (IsCombo(c)) {
      // A drop-down's template height is its open list's; the closed field is the font's height
      // and borders, within that.
      EXPECT_TRUE(std::abs(got.left() - want.left()) <= 1 && std::abs(got.top() - want.top()) <= 1 &&
                  std::abs(got.right() - want.right()) <= 1)
          << Str(got) << " vs " << Str(want);
      EXPECT_GE(got.height(), u.cy);
      EXPECT_LE(got.height(), want.height());
    } else {
      EXPECT_TRUE(Near(got, want)) << Str(got) << " vs " << Str(want);
    }
    EXPECT_EQ(w->isVisible(), (c.style & WS_VISIBLE) != 0);
    EXPECT_TRUE(inside.contains(got)) << Str(got) << " outside " << Str(inside);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_LE(NeededWidth(w, b->text()), got.width()) << "caption cut";
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QRect need = QFontMetrics(w->font()).boundingRect(QRect(0, 0, got.width(), 100000),
                                                               (label->wordWrap() ? Qt::TextWordWrap : 0) | label->alignment(),
                                                               label->text());
      EXPECT_LE(need.height(), got.height()) << "caption cut";
      EXPECT_LE(need.width(), got.width()) << "caption cut";
    }
    for (std::size_t j = 0; j < placed.size(); ++j) {
      const mfc::DialogControl& o = t.controls[j];
      const QRect a(c.x, c.y, c.cx, c.cy), b(o.x, o.y, o.cx, o.cy);
      if (got.intersects(placed[j]) && w->isVisible() && widgetAt(j)->isVisible()) {
        EXPECT_TRUE(a.intersects(b)) << "overlaps control " << o.id << " which the template keeps apart";
      }
    }
    placed.push_back(got);
  }
}

LPCWSTR NameOf(const mfc::DialogTemplate& t) { return t.name.IsNumber() ? MAKEINTRESOURCEW(t.name.id) : t.name.name.c_str(); }

// Opens a dialog template as a modal dialog, a page template as the one page of a property
// sheet, and checks the window while it is up; then closes it as a person would (Esc).
void CheckTemplate(const mfc::DialogTemplate& t) {
  SCOPED_TRACE(Name(t));
  mfc::SetUiLanguageOverride(t.language);
  CUiDriverGuard installed(qttest::Driver());
  bool checked = false;
  if (t.style & WS_CHILD) {
    CPropertyPage page(NameOf(t));
    CPropertySheet sheet(u"Page");
    sheet.AddPage(&page);
    qttest::WhenModal([&] {
      qtui::DialogWindow* window = qttest::Driver().WindowOf(sheet);
      ASSERT_NE(window, nullptr);
      QWidget* host = window->PageWidget(page);
      ASSERT_NE(host, nullptr);
      checked = true;
      EXPECT_TRUE(window->rect().contains(host->geometry())) << Str(host->geometry()) << " outside the sheet";
      CheckLayout(t, host, [&](std::size_t i) { return window->ControlWidgetAt(i, &page); });
      QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  } else {
    CDialog dialog(NameOf(t));
    qttest::WhenModal([&] {
      qtui::DialogWindow* window = qttest::Driver().WindowOf(dialog);
      ASSERT_NE(window, nullptr);
      checked = true;
      EXPECT_EQ(window->windowTitle().toStdU16String(), t.caption);
      CheckLayout(t, window, [&](std::size_t i) { return window->ControlWidgetAt(i); });
      QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(checked);
}

TEST_F(TemplateLayoutTest, EveryTemplateOpensInBothLanguagesAtItsTemplateGeometry) {
  CModuleStateGuard module(QuillgridResources());
  const auto templates = Templates(QuillgridResources());
  ASSERT_FALSE(templates.empty());
  bool english = false, japanese = false;
  for (const auto* t : templates) {
    english = english || t->language == LANGID_ENGLISH_US;
    japanese = japanese || t->language == LANGID_JAPANESE;
    CheckTemplate(*t);
  }
  EXPECT_TRUE(english);
  EXPECT_TRUE(japanese);
}

// The framework's own test templates: a dialog of most control kinds and two property pages.
TEST_F(TemplateLayoutTest, FrameworkTestTemplatesOpenAtTheirTemplateGeometry) {
  CModuleStateGuard module(MfcTestResources());
  const auto templates = Templates(MfcTestResources());
  ASSERT_GE(templates.size(), 4u);
  for (const auto* t : templates) CheckTemplate(*t);
}

}  // namespace
