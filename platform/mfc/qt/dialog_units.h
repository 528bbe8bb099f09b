// Dialog units to pixels, as the dialog manager converts them.
//
// A dialog template places its controls in dialog units: a quarter of the average character
// width and an eighth of the character height of the dialog's font. The font is the template's
// FONT (point size and face); its size in pixels is taken at 96 dots per inch, whatever the
// screen says, so that a dialog has the same size on every display. The faces the templates name
// are Windows fonts; a Linux font with the same metrics stands in for each (see DialogFont).
//
// The average width is that of the 52 letters A-Z a-z, halved and rounded the way the dialog
// manager does ((width / 26 + 1) / 2); the height is the font's ascent plus descent (each rounded
// up to whole pixels: Liberation Sans at 8 points gives MS Sans Serif's 6 x 13). A rectangle
// is converted edge by edge (left, top, right, bottom), each with MulDiv's rounding, so that two
// controls that touch in dialog units touch in pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <string>

namespace qtui {

struct BaseUnits {
  int cx = 0;  // average character width, in pixels
  int cy = 0;  // character height, in pixels
};

// The font of a dialog template: the face that stands in for face, at pointSize points taken at
// 96 dpi; a Japanese template gets the Japanese faces behind it for the glyphs it lacks. A
// template without a font (pointSize 0) gets 8 points of the system's dialog face.
QFont DialogFont(const std::u16string& face, int pointSize, bool japanese);

// The Linux face that stands in for a Windows face name: "MS Sans Serif", "Microsoft Sans
// Serif" -> "Liberation Sans"; "MS UI Gothic" -> "IPAPGothic"; unknown faces stay as named.
QString StandInFace(const std::u16string& face);

// The base units of a font.
BaseUnits BaseUnitsOf(const QFont& font);

// (a * b) / c rounded to the nearest integer, halves away from zero (MulDiv).
int MulDiv(int a, int b, int c);

// A rectangle in dialog units to pixels.
QRect MapDialogRect(const BaseUnits& units, int x, int y, int cx, int cy);

}  // namespace qtui
