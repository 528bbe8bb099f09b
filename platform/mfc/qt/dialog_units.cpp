#include "platform/mfc/qt/dialog_units.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace qtui {

namespace {

bool SameFace(const std::u16string& a, const char16_t* b) {
  return QString::fromUtf16(a.data(), static_cast<qsizetype>(a.size())).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

// The Japanese faces' stand-ins (fonts-ipafont-gothic): IPAPGothic has the widths of MS PGothic,
// whose Latin and kana MS UI Gothic shares; IPAGothic those of MS Gothic. Noto Sans CJK JP
// (fonts-noto-cjk) stands behind them for what they lack.
const char kProportionalGothic[] = "IPAPGothic";
const char kFixedGothic[] = "IPAGothic";
const char kCjkFallback[] = "Noto Sans CJK JP";
// The Latin dialog faces' stand-in, and its horizontal stretch in percent (see DialogFont).
const char kLatinSans[] = "Liberation Sans";
constexpr int kLatinSansStretch = 90;

}  // namespace

QString StandInFace(const std::u16string& face) {
  if (SameFace(face, u"MS UI Gothic") || SameFace(face, u"MS PGothic") || SameFace(face, u"Meiryo UI") ||
      SameFace(face, u"Meiryo") || SameFace(face, u"Yu Gothic UI"))
    return QString::fromLatin1(kProportionalGothic);
  if (SameFace(face, u"MS Gothic") || SameFace(face, u"MS Mincho")) return QString::fromLatin1(kFixedGothic);
  // MS Sans Serif and Microsoft Sans Serif have Arial's widths, as has Liberation Sans; so have
  // the shell's dialog faces.
  if (face.empty() || SameFace(face, u"MS Sans Serif") || SameFace(face, u"Microsoft Sans Serif") ||
      SameFace(face, u"MS Shell Dlg") || SameFace(face, u"MS Shell Dlg 2") || SameFace(face, u"Arial") ||
      SameFace(face, u"Tahoma") || SameFace(face, u"Segoe UI"))
    return QString::fromLatin1(kLatinSans);
  return QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size()));
}

QFont DialogFont(const std::u16string& face, int pointSize, bool japanese) {
  const QString family = StandInFace(face);
  QFont font(family);
  // The face gives the metrics (and so the dialog units); in a Japanese dialog the glyphs it
  // lacks come from the Japanese faces, as font linking brings them on a Japanese system.
  QStringList families{family};
  if (japanese) families << QString::fromLatin1(kProportionalGothic) << QString::fromLatin1(kCjkFallback);
  families.removeDuplicates();
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(MulDiv(pointSize > 0 ? pointSize : 8, 96, 72));
  // Liberation Sans has Arial's widths; MS Sans Serif, the bitmap face the templates were laid
  // out with, is about a tenth narrower at these sizes (both give the same dialog units, 6 x 13
  // at 8 points). Narrowed to its widths, every caption fits where the template puts it.
  if (family == QLatin1String(kLatinSans)) font.setStretch(kLatinSansStretch);
  font.setWeight(QFont::Normal);
  return font;
}

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics m(font);
  const QFontMetricsF exact(font);
  const int width = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Ascent and descent each rounded up to whole pixels, as the rasteriser's cell is.
  return {(width / 26 + 1) / 2, static_cast<int>(std::ceil(exact.ascent()) + std::ceil(exact.descent()))};
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long d = std::llabs(static_cast<long long>(c));
  const long long q = (std::llabs(p) + d / 2) / d;
  return static_cast<int>((p < 0) != (c < 0) ? -q : q);
}

QRect MapDialogRect(const BaseUnits& u, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, u.cx, 4), right = MulDiv(x + cx, u.cx, 4);
  const int top = MulDiv(y, u.cy, 8), bottom = MulDiv(y + cy, u.cy, 8);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace qtui
