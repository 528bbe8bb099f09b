// PlayEnhMetafileBits: the records of an enhanced metafile replayed onto a memory context.
//
// An enhanced metafile is a sequence of records of a 32-bit type and a 32-bit size in bytes
// (a multiple of 4), the first one EMR_HEADER, the last EMR_EOF. Its coordinates go from
// logical units through the world transform and the page mapping (mapping mode, window and
// viewport) to pixels of the reference device the header names; the header's frame (0.01 mm)
// is what the caller's rectangle receives. The player keeps that state itself and draws with
// Cairo on the context's bitmap, so paths, world transforms and bitmaps work as GDI draws them.
//
// The bytes come from workbooks, so nothing in them is trusted: every record is checked against
// the data before it is read, every count and offset against its record, every object index
// against the handle table, every bitmap's size against its bytes and a pixel limit.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/gdi_internal.h"
#include "base/utf.h"

namespace {

// Record types of the format (those played; the rest are skipped).
enum : DWORD {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
};

constexpr DWORD kEmfSignature = 0x464D4520;  // " EMF"
// The high bit of an object index marks a stock object; the remaining bits are its GetStockObject
// number, so 0x80000005 selects NULL_BRUSH.
constexpr DWORD kStockFlag = 0x80000000;
constexpr std::size_t kMaxHandles = 65535;
// Bounds the memory that a long run of EMR_SAVEDC records can claim, since each one copies a whole
// State.
constexpr int kMaxSavedStates = 1024;

using Rec = qg_win::detail::ByteReader;
using namespace qg_win::detail;  // the painting shared with the device contexts

// The style keeps the packed PS_ layout, and Stroke takes it apart: the low four bits are the line
// style, 0x0F00 the end cap, 0xF000 the join and 0xF0000 the pen type.
struct Pen {
  DWORD style = PS_SOLID;
  double width = 0;  // logical units; 0: one pixel
  COLORREF color = 0;
};
struct Brush {
  DWORD style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  DWORD hatch = 0;
};
struct Font {
  LOGFONTW lf{};
};

// One slot of the handle table. The kind tells which of the three members holds a value; a slot of
// kind None is empty, and selecting it changes nothing.
struct Object {
  enum Kind { None, PenKind, BrushKind, FontKind } kind = None;
  Pen pen;
  Brush brush;
  Font font;
};

// What EMR_SAVEDC copies and EMR_RESTOREDC brings back as a whole. Pen, brush and font are held by
// value, so deleting or reusing a table slot leaves the selected tool as it was.
struct State {
  int mapMode = MM_TEXT;
  double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
  double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
  // Has no initializer of its own; the player's constructor sets it to identity before the first
  // record is played.
  cairo_matrix_t world;  // logical -> page
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255), textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  int polyFillMode = ALTERNATE;
  Pen pen;
  Brush brush;
  Font font;
  // Left, top, right, bottom in the surface's own space, after m_base. No value means no clip,
  // while a box with left beyond right is an empty clip that hides everything.
  std::optional<std::array<double, 4>> clip;  // device box
};

// Holds the playback state and turns records into Cairo calls. State records only change m_state;
// a drawing record calls Begin, adds its figure in logical units and calls Finish. Between
// EMR_BEGINPATH and EMR_ENDPATH the figures gather in the Cairo context's own path, so code that
// runs inside a bracket has to keep that path intact.
class EmfPlayer {
 public:
  // The table gets at least one slot even when the header claims none, because index 0 is reserved
  // and CreateObject refuses it.
  EmfPlayer(cairo_t* cr, const ENHMETAHEADER& h, const qg_win::detail::DeviceMapping& m, const RECT& dest)
      : m_cr(cr), m_table(std::min<std::size_t>(std::max<WORD>(h.nHandles, 1), kMaxHandles)) {
    // Has to be read before the first cairo_set_matrix of the play, because Full multiplies it in
    // as the last step of every transform.
    cairo_get_matrix(cr, &m_base);  // device pixels (a bottom-up bitmap is drawn mirrored)
    cairo_matrix_init_identity(&m_state.world);
    m_state.pen.color = 0;
    // A negative height is the em size itself, so text played before any font is selected is 12
    // logical units high.
    m_state.font.lf.lfHeight = -12;
    const char16_t face[] = u"Liberation Sans";
    std::memcpy(m_state.font.lf.lfFaceName, face, sizeof face);
    // Reference-device pixels -> 0.01 mm -> the destination rectangle -> device pixels.
    const double mmX = h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0 ? 100.0 * h.szlMillimeters.cx / h.szlDevice.cx : 100.0 * 25.4 / 96;
    const double mmY = h.szlDevice.cy > 0 && h.szlMillimeters.cy > 0 ? 100.0 * h.szlMillimeters.cy / h.szlDevice.cy : 100.0 * 25.4 / 96;
    // mmX is the width of a reference pixel in 0.01 mm. A device of 1920 pixels over 508 mm gives
    // 26.46 and so 3.78 pixels per mm, the same as the 96 dpi fallback. Both branches above give a
    // positive number, so the division is defined.
    m_pxPerMmX = 100.0 / mmX;  // reference pixels per mm
    m_pxPerMmY = 100.0 / mmY;
    // The conversion to double comes before the subtraction, so a frame with extreme edges cannot
    // overflow a LONG.
    double fw = double(h.rclFrame.right) - h.rclFrame.left, fh = double(h.rclFrame.bottom) - h.rclFrame.top;
    // The edges are whole numbers, so this catches just a zero extent, which would divide by zero
    // below. A reversed frame keeps its sign and mirrors the picture.
    if (std::fabs(fw) < 1) fw = 1;
    if (std::fabs(fh) < 1) fh = 1;
    const double dl = m.ox + dest.left * m.sx, dt = m.oy + dest.top * m.sy;
    const double dr = m.ox + dest.right * m.sx, db = m.oy + dest.bottom * m.sy;
    const double kx = (dr - dl) / fw, ky = (db - dt) / fh;
    // With a frame from 0 to 10000 shown between device 50 and 250, kx is 0.02. Reference pixel
    // 100 at 26.46 units each lies at 2646 in the frame and lands on 2646 * 0.02 + 50 = 102.9.
    cairo_matrix_init(&m_refToDevice, mmX * kx, 0, 0, mmY * ky, dl - h.rclFrame.left * kx, dt - h.rclFrame.top * ky);
  }

  // One record; false stops the play.
  bool Play(DWORD type, const Rec& r);

 private:
  // logical -> device.
  cairo_matrix_t Full() const {
    // Built anew from the state on each call, so records that change the mapping or the world
    // transform have nothing to invalidate.
    const State& s = m_state;
    double sx = 1, sy = 1;
    double winExtX = s.winExtX, winExtY = s.winExtY, vpExtX = s.vpExtX, vpExtY = s.vpExtY;
    // The fixed modes ignore the stored extents and take a physical size from the reference
    // device, with y running upwards. In MM_TWIPS at 96 dpi, 1440 units are one inch: 25.4 * 3.78
    // = 96 pixels. MM_ISOTROPIC and MM_ANISOTROPIC fall to the default and use the recorded
    // extents.
    switch (s.mapMode) {
      case MM_TEXT: winExtX = winExtY = vpExtX = vpExtY = 1; break;
      case MM_LOMETRIC: winExtX = winExtY = 10; vpExtX = m_pxPerMmX; vpExtY = -m_pxPerMmY; break;
      case MM_HIMETRIC: winExtX = winExtY = 100; vpExtX = m_pxPerMmX; vpExtY = -m_pxPerMmY; break;
      case MM_LOENGLISH: winExtX = winExtY = 100; vpExtX = 25.4 * m_pxPerMmX; vpExtY = -25.4 * m_pxPerMmY; break;
      case MM_HIENGLISH: winExtX = winExtY = 1000; vpExtX = 25.4 * m_pxPerMmX; vpExtY = -25.4 * m_pxPerMmY; break;
      case MM_TWIPS: winExtX = winExtY = 1440; vpExtX = 25.4 * m_pxPerMmX; vpExtY = -25.4 * m_pxPerMmY; break;
      default: break;
    }
    if (winExtX == 0) winExtX = 1;
    if (winExtY == 0) winExtY = 1;
    sx = vpExtX / winExtX;
    sy = vpExtY / winExtY;
    // Both axes take the smaller scale, and each keeps its own direction: scales of 2 and -0.5
    // become 0.5 and -0.5.
    if (s.mapMode == MM_ISOTROPIC) {
      const double k = std::min(std::fabs(sx), std::fabs(sy));
      sx = std::copysign(k, sx);
      sy = std::copysign(k, sy);
    }
    cairo_matrix_t page;
    // Maps the window origin onto the viewport origin. With scale 2, window origin 10 and viewport
    // origin 5, the offset is 5 - 20 = -15, and logical 10 gives 20 - 15 = 5.
    cairo_matrix_init(&page, sx, 0, 0, sy, s.vpOrgX - s.winOrgX * sx, s.vpOrgY - s.winOrgY * sy);
    cairo_matrix_t a, b, full;
    cairo_matrix_multiply(&a, &s.world, &page);  // world first, then page
    cairo_matrix_multiply(&b, &a, &m_refToDevice);
    cairo_matrix_multiply(&full, &b, &m_base);
    return full;
  }

  // Sets Cairo's matrix to logical -> device; false when it cannot be inverted.
  bool Logical() {
    // The test inverts a copy, because cairo_matrix_invert works in place. A singular matrix
    // passed to cairo_set_matrix would put the context into an error state, and Cairo would ignore
    // all later drawing.
    cairo_matrix_t m = Full();
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return false;
    cairo_set_matrix(m_cr, &m);
    return true;
  }

  // Brings Cairo's clip in line with m_state.clip, but not before something is about to be drawn.
  // When it does work it leaves the identity matrix set, so callers call Logical after it, not
  // before.
  void ApplyClip() {
    if (!m_clipDirty) return;
    m_clipDirty = false;
    // Clip boxes are in the surface's own space; the path is kept there across the change.
    cairo_identity_matrix(m_cr);
    cairo_path_t* path = cairo_copy_path(m_cr);
    // Cairo can only narrow an existing clip. A wider or removed box therefore needs the reset
    // first.
    cairo_reset_clip(m_cr);
    cairo_new_path(m_cr);
    if (m_state.clip) {
      const auto& c = *m_state.clip;
      cairo_rectangle(m_cr, c[0], c[1], std::max(0.0, c[2] - c[0]), std::max(0.0, c[3] - c[1]));
      cairo_clip(m_cr);
    }
    cairo_new_path(m_cr);
    if (path) {
      // A copy that failed for lack of memory still comes back as an object carrying an error
      // status; appending it would pass that error on to the context.
      if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(m_cr, path);
      cairo_path_destroy(path);
    }
  }

  // Paints the current path with the selected brush. Callers have already set the clip and the
  // logical matrix.
  void Fill() {
    const Brush& b = m_state.brush;
    if (b.style == BS_NULL) return;
    // Values other than WINDING, including unknown ones from the record, count as alternate
    // filling.
    cairo_set_fill_rule(m_cr, m_state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (b.style != BS_HATCHED) {
      SetColor(m_cr, b.color);
      cairo_fill_preserve(m_cr);
      return;
    }
    // A hatch: the background first when opaque, then lines 8 device pixels apart.
    if (m_state.bkMode == OPAQUE) {
      SetColor(m_cr, m_state.bkColor);
      cairo_fill_preserve(m_cr);
    }
    cairo_save(m_cr);
    cairo_clip_preserve(m_cr);
    cairo_path_t* path = cairo_copy_path(m_cr);
    cairo_identity_matrix(m_cr);
    double x1, y1, x2, y2;
    // Asked for under the identity matrix, so the extents are in device pixels. They cover the
    // figure cut by the current clip, which keeps the number of hatch lines to what can show.
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    cairo_new_path(m_cr);
    // A box too large to hatch line by line (a degenerate transform) is left unhatched.
    if ((x2 - x1) + (y2 - y1) < 1e6) HatchPath(m_cr, static_cast<int>(b.hatch), x1, y1, x2, y2);
    SetColor(m_cr, b.color);
    cairo_set_line_width(m_cr, 1);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
    // The figure's path stays for the stroke that may follow.
    cairo_new_path(m_cr);
    if (path) {
      cairo_save(m_cr);
      cairo_identity_matrix(m_cr);
      if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(m_cr, path);
      cairo_restore(m_cr);
      cairo_path_destroy(path);
    }
  }

  // Strokes the current path and keeps it. Cairo stores path points already transformed, so
  // changing the matrix here affects the width and shape of the pen but not the position of the
  // figure.
  void Stroke() {
    const Pen& p = m_state.pen;
    if ((p.style & 0x0F) == PS_NULL) return;
    cairo_save(m_cr);
    // A plain pen of width 0 or 1 is cosmetic, but a geometric one of width 1 is not: under a
    // transform that scales by 5 it is drawn 5 pixels wide. The choice must precede the dash
    // setup, which reads the line width back.
    if (p.width <= 0 || ((p.style & 0x000F0000) == 0 && p.width <= 1)) {
      // A cosmetic pen: one device pixel whatever the transform.
      cairo_set_matrix(m_cr, &m_base);
      cairo_set_line_width(m_cr, 1);
    } else {
      cairo_set_line_width(m_cr, p.width);
    }
    // Zero in either field, as in a pen with a bare line style, means round.
    const DWORD endCap = p.style & 0x00000F00, join = p.style & 0x0000F000;
    cairo_set_line_cap(m_cr, endCap == 0x100 ? CAIRO_LINE_CAP_SQUARE : endCap == 0x200 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, join == 0x1000 ? CAIRO_LINE_JOIN_BEVEL : join == 0x2000 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    SetPenDash(m_cr, p.style, std::max(cairo_get_line_width(m_cr), 1.0));
    SetColor(m_cr, p.color);
    cairo_stroke_preserve(m_cr);
    cairo_restore(m_cr);
  }

  // Ends a figure drawn outside a path bracket: fill and/or stroke it, then clear it.
  void Finish(bool fill, bool stroke) {
    // Inside a bracket the figure is neither painted nor cleared; it waits in the path for the
    // record that fills, strokes or clips with it.
    if (m_inPath) return;
    if (fill) Fill();
    if (stroke) Stroke();
    cairo_new_path(m_cr);
  }

  // Prepares the context for a figure in logical units. The clip goes first because ApplyClip may
  // replace the matrix. On false the transform has no inverse, and callers skip the figure but let
  // the play go on.
  bool Begin() {
    ApplyClip();
    if (!Logical()) return false;
    if (!m_inPath) cairo_new_path(m_cr);
    return true;
  }

  // Points of a poly record: 32-bit (x, y) pairs at offset, or 16-bit ones.
  bool PointsOf(const Rec& r, std::size_t offset, std::size_t count, bool small, std::vector<std::pair<double, double>>* out) {
    const std::size_t each = small ? 4 : 8;
    // The division comes first, so that count * each cannot overflow and the resize below stays
    // within the record's size. A 40-byte record with 32-bit points from offset 28 has 12 bytes
    // left and passes with a count of 1, not 2.
    if (count > r.size() / each || !r.Has(offset, count * each)) return false;
    out->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t o = offset + i * each;
      (*out)[i] = small ? std::pair<double, double>{double(r.S(o)), double(r.S(o + 2))}
                        : std::pair<double, double>{double(r.L(o)), double(r.L(o + 4))};
    }
    return true;
  }

  // Handles the single-figure records. False means that the points do not fit the record and ends
  // the play; a transform that cannot be used drops the figure alone.
  bool Poly(DWORD type, const Rec& r, bool small) {
    // rclBounds (16), count, points.
    const std::size_t count = r.U(24);
    std::vector<std::pair<double, double>> pts;
    if (!PointsOf(r, 28, count, small, &pts)) return false;
    if (!Begin()) return true;
    const bool bezier = type == EMR_POLYBEZIER || type == EMR_POLYBEZIER16 || type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16;
    const bool to = type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16 || type == EMR_POLYLINETO || type == EMR_POLYLINETO16;
    const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
    std::size_t i = 0;
    if (to) {
      // Outside a bracket Begin has emptied the path, so the line starts at the stored position.
      // Inside one it continues from the path's last point, and the stored position serves just
      // for a path that is still empty.
      if (!m_inPath || !cairo_has_current_point(m_cr)) cairo_move_to(m_cr, m_cx, m_cy);
    } else if (!pts.empty()) {
      cairo_move_to(m_cr, pts[0].first, pts[0].second);
      i = 1;
    }
    if (bezier) {
      // Each curve takes two control points and an end point. Seven points make a start and two
      // curves, with i at 1 and 4; an eighth point completes no curve and is ignored.
      for (; i + 2 < pts.size(); i += 3)
        cairo_curve_to(m_cr, pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second, pts[i + 2].first, pts[i + 2].second);
    } else {
      for (; i < pts.size(); ++i) cairo_line_to(m_cr, pts[i].first, pts[i].second);
    }
    // The records that draw from the current position also move it to their last point; the others
    // leave it alone.
    if (!pts.empty() && to) {
      m_cx = pts.back().first;
      m_cy = pts.back().second;
    }
    if (polygon) cairo_close_path(m_cr);
    // Polygons are filled and outlined, while open lines and curves are only stroked.
    Finish(polygon, true);
    return true;
  }

  bool PolyPoly(const Rec& r, bool small, bool closed) {
    // rclBounds (16), nPolys, cpts, counts[nPolys], points.
    const std::size_t polys = r.U(24), total = r.U(28);
    // Checked by division first, so polys * 4 cannot overflow before Has sees it.
    if (polys > r.size() / 4 || !r.Has(32, polys * 4)) return false;
    std::vector<std::pair<double, double>> pts;
    if (!PointsOf(r, 32 + polys * 4, total, small, &pts)) return false;
    if (!Begin()) return true;
    std::size_t at = 0;
    for (std::size_t k = 0; k < polys; ++k) {
      const std::size_t n = r.U(32 + k * 4);
      // Keeps at from passing total, so the subtraction cannot wrap. With a total of 7 and counts
      // of 4 and 3, the second figure may take at most 7 - 4 = 3 points. A larger count ends the
      // play before this record is painted.
      if (n > total - at) return false;
      for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) cairo_move_to(m_cr, pts[at].first, pts[at].second);
        else cairo_line_to(m_cr, pts[at + i].first, pts[at + i].second);
      }
      if (closed && n > 0) cairo_close_path(m_cr);
      at += n;
    }
    // All figures form one path and are painted together, so the fill mode decides between them:
    // under ALTERNATE, a ring inside another leaves a hole.
    Finish(closed, true);
    return true;
  }

  void Box(const Rec& r, double* l, double* t, double* rr, double* b) {
    *l = r.L(8);
    *t = r.L(12);
    *rr = r.L(16);
    *b = r.L(20);
  }

  // Arc, chord and pie: the box, then the start and end points of the radials.
  void ArcRecord(DWORD type, const Rec& r) {
    double l, t, rr, b;
    Box(r, &l, &t, &rr, &b);
    const double xs = r.L(24), ys = r.L(28), xe = r.L(32), ye = r.L(36);
    if (!Begin()) return;
    const double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    // A box without width or height has no ellipse, and scaling by zero below would put Cairo into
    // an error state.
    if (rx <= 0 || ry <= 0) return;
    // Angles in the unit circle of the box; counter-clockwise as seen with y down is a
    // decreasing angle in Cairo's y-down frame.
    const double a0 = std::atan2((ys - cy) / ry, (xs - cx) / rx), a1 = std::atan2((ye - cy) / ry, (xe - cx) / rx);
    cairo_save(m_cr);
    cairo_translate(m_cr, cx, cy);
    cairo_scale(m_cr, rx, ry);
    // A pie starts at the centre, so closing it draws both radii. Arc and chord open a new
    // subpath, which avoids a line from the figure drawn before in the same bracket.
    if (type == EMR_PIE) cairo_move_to(m_cr, 0, 0);
    else cairo_new_sub_path(m_cr);
    // The end angle has to lie below the start. From 0 to pi/2 the end becomes -3*pi/2, a
    // three-quarter turn; equal angles give the whole ellipse.
    cairo_arc_negative(m_cr, 0, 0, 1, a0, a1 >= a0 ? a1 - 2 * kPi : a1);
    if (type != EMR_ARC) cairo_close_path(m_cr);
    // The scale must be gone before Finish strokes, or the pen would be stretched with the
    // ellipse.
    cairo_restore(m_cr);
    Finish(type != EMR_ARC, true);
  }

  // Corners may come in either order, since a mirrored mapping swaps them. Intersecting when no
  // clip is set simply sets the box.
  void SetClipToDeviceBox(double x1, double y1, double x2, double y2, bool intersect) {
    std::array<double, 4> box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (intersect && m_state.clip) {
      const auto& c = *m_state.clip;
      // Boxes that do not meet leave left beyond right: 0 to 10 with 20 to 30 gives 20 to 10. That
      // is kept as it is, and ApplyClip turns the negative width into zero, which shows nothing.
      box = {std::max(box[0], c[0]), std::max(box[1], c[1]), std::min(box[2], c[2]), std::min(box[3], c[3])};
    }
    m_state.clip = box;
    m_clipDirty = true;
  }

  // The device box of a logical box through the current transform.
  void DeviceBoxOf(double l, double t, double r, double b, double out[4]) {
    // All four corners are needed because the world transform may rotate. A 10 by 10 square turned
    // by 45 degrees has a box about 14.1 wide, which two opposite corners alone would miss.
    cairo_matrix_t m = Full();
    double xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    // Starts inside out, so the first corner replaces all four values.
    out[0] = out[1] = 1e300;
    out[2] = out[3] = -1e300;
    for (int i = 0; i < 4; ++i) {
      double x = xs[i], y = ys[i];
      cairo_matrix_transform_point(&m, &x, &y);
      out[0] = std::min(out[0], x);
      out[1] = std::min(out[1], y);
      out[2] = std::max(out[2], x);
      out[3] = std::max(out[3], y);
    }
  }

  bool Text(const Rec& r);
  bool Bitmap(DWORD type, const Rec& r);
  // Index 0 stands for the metafile itself and is refused. An index outside the table is ignored
  // without ending the play, and a used slot is overwritten.
  void CreateObject(DWORD index, Object obj) {
    if (index == 0 || index >= m_table.size()) return;
    m_table[index] = obj;
  }
  void Select(DWORD index);

  // Borrowed from the caller for the length of the play; the class does not destroy it.
  cairo_t* m_cr;
  std::vector<Object> m_table;
  State m_state;
  std::vector<State> m_saved;
  cairo_matrix_t m_refToDevice;
  cairo_matrix_t m_base;
  double m_pxPerMmX = 96 / 25.4, m_pxPerMmY = 96 / 25.4;
  double m_cx = 0, m_cy = 0;  // current position, logical
  // Set between EMR_BEGINPATH and the record that ends the bracket. The points themselves are in
  // the Cairo context.
  bool m_inPath = false;
  // Set when m_state.clip may differ from the clip in Cairo. It starts false, so until a record
  // touches the clip the context keeps the one it came with.
  bool m_clipDirty = false;
};

void EmfPlayer::Select(DWORD index) {
  if (index & kStockFlag) {
    switch (index & ~kStockFlag) {
      case WHITE_BRUSH: m_state.brush = {BS_SOLID, RGB(255, 255, 255), 0}; break;
      case LTGRAY_BRUSH: m_state.brush = {BS_SOLID, RGB(192, 192, 192), 0}; break;
      case GRAY_BRUSH: m_state.brush = {BS_SOLID, RGB(128, 128, 128), 0}; break;
      case DKGRAY_BRUSH: m_state.brush = {BS_SOLID, RGB(64, 64, 64), 0}; break;
      case BLACK_BRUSH: m_state.brush = {BS_SOLID, 0, 0}; break;
      case NULL_BRUSH: m_state.brush = {BS_NULL, 0, 0}; break;
      case WHITE_PEN: m_state.pen = {PS_SOLID, 0, RGB(255, 255, 255)}; break;
      case BLACK_PEN: m_state.pen = {PS_SOLID, 0, 0}; break;
      case NULL_PEN: m_state.pen = {PS_NULL, 0, 0}; break;
      default: break;  // fonts and palettes: the current font stays
    }
    return;
  }
  // An index beyond the table is skipped, like an empty slot, and the current tools stay selected.
  if (index >= m_table.size()) return;
  const Object& o = m_table[index];
  if (o.kind == Object::PenKind) m_state.pen = o.pen;
  else if (o.kind == Object::BrushKind) m_state.brush = o.brush;
  else if (o.kind == Object::FontKind) m_state.font = o.font;
}

bool EmfPlayer::Text(const Rec& r) {
  // rclBounds (16), iGraphicsMode, exScale, eyScale, then EMRTEXT: ptlReference, nChars,
  // offString, fOptions, rcl, offDx.
  const double x = r.L(36), y = r.L(40);
  const std::size_t n = r.U(44), offString = r.U(48), offDx = r.U(72);
  const UINT options = r.U(52);
  // The string must fit the record, or the play ends. The first test also keeps n * 2 from
  // overflowing.
  if (n > r.size() / 2 || !r.Has(offString, n * 2)) return false;
  // Character widths that are absent or do not fit are not an error: the text is then spaced by
  // the font's own advances.
  const bool haveDx = offDx != 0 && n <= r.size() / 4 && r.Has(offDx, n * 4);
  std::u16string text(n, u'\0');
  // Put together from single bytes, low byte first, because the string offset need not be aligned.
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(r.At(offString)[2 * i] | (r.At(offString)[2 * i + 1] << 8));
  ApplyClip();
  if (!Logical()) return true;
  cairo_new_path(m_cr);
  if (options & ETO_OPAQUE) {
    // The rectangle rcl is filled with the background colour first.
    const double l = r.L(56), t = r.L(60), rr = r.L(64), b = r.L(68);
    cairo_rectangle(m_cr, l, t, rr - l, b - t);
    SetColor(m_cr, m_state.bkColor);
    cairo_fill(m_cr);
  }
  // Comes after the opaque rectangle, so a record with no characters still fills its box.
  if (n == 0) return true;
  const LOGFONTW& lf = m_state.font.lf;
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  if (face.empty()) face = u"Liberation Sans";
  cairo_save(m_cr);
  cairo_select_font_face(m_cr, Utf16ToUtf8(face).c_str(), lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         lf.lfWeight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // The font's height in logical units; a positive height is the cell height, about 1.2 em.
  double em = lf.lfHeight == 0 ? 12 : std::fabs(double(lf.lfHeight)) * (lf.lfHeight > 0 ? 1 / 1.2 : 1);
  // Heights of -20 and 24 both give an em of 20, and 0 gives 12. The clamp reins in the huge
  // heights a record can hold.
  em = std::clamp(em, 0.01, 1e6);
  // The logical frame may run upwards: text is drawn upright on the device.
  cairo_matrix_t full = Full();
  const double flipY = full.yy < 0 ? -1 : 1, flipX = full.xx < 0 ? -1 : 1;
  cairo_translate(m_cr, x, y);
  // lfEscapement is in tenths of a degree, counter-clockwise, while a positive Cairo angle turns
  // clockwise with y down, hence the minus. A single mirrored axis reverses the turn, which the
  // flips undo. Moving to the reference point first makes the text turn about it.
  cairo_rotate(m_cr, -lf.lfEscapement / 10.0 * kPi / 180.0 * flipY * flipX);
  cairo_scale(m_cr, flipX, flipY);
  cairo_set_font_size(m_cr, em);
  cairo_font_extents_t fe;
  cairo_font_extents(m_cr, &fe);
  std::vector<double> offsets;
  double advance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Records where a character starts before its width is added: widths of 10, 12 and 9 give
    // offsets of 0, 10 and 22 and a total advance of 31, which alignment, background and underline
    // use.
    offsets.push_back(advance);
    if (haveDx) {
      advance += static_cast<LONG>(r.U(offDx + 4 * i)) * flipX;
    } else {
      cairo_text_extents_t te;
      cairo_text_extents(m_cr, Utf16ToUtf8(text.substr(i, 1)).c_str(), &te);
      advance += te.x_advance;
    }
  }
  double ox = 0, oy = 0;
  TextOffset(m_state.textAlign, advance, fe, &ox, &oy);
  // Skipped when the record's own rectangle has already been filled with the background colour.
  if (m_state.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    SetColor(m_cr, m_state.bkColor);
    cairo_rectangle(m_cr, ox, oy - fe.ascent, advance, fe.ascent + fe.descent);
    cairo_fill(m_cr);
  }
  SetColor(m_cr, m_state.textColor);
  for (std::size_t i = 0; i < n; ++i) {
    // A space has nothing to draw and half a surrogate pair is no character by itself. Their
    // widths are already in the offsets, so the characters after them keep their places.
    if (text[i] == u' ' || (text[i] >= 0xD800 && text[i] < 0xE000)) continue;
    cairo_move_to(m_cr, ox + offsets[i], oy);
    cairo_show_text(m_cr, Utf16ToUtf8(text.substr(i, 1)).c_str());
  }
  if (lf.lfUnderline) {
    cairo_rectangle(m_cr, ox, oy + fe.descent / 3, advance, std::max(em / 14, 0.01));
    cairo_fill(m_cr);
  }
  cairo_restore(m_cr);
  cairo_new_path(m_cr);
  return true;
}

// Returns true on every path: a bitmap that cannot be used is left out and the play goes on.
bool EmfPlayer::Bitmap(DWORD type, const Rec& r) {
  double xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc;
  std::size_t offBmi, cbBmi, offBits, cbBits;
  if (type == EMR_STRETCHDIBITS) {
    // rclBounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmiSrc, cbBmiSrc, offBitsSrc,
    // cbBitsSrc, iUsageSrc, dwRop, cxDest, cyDest.
    xDest = r.L(24), yDest = r.L(28), xSrc = r.L(32), ySrc = r.L(36), cxSrc = r.L(40), cySrc = r.L(44);
    offBmi = r.U(48), cbBmi = r.U(52), offBits = r.U(56), cbBits = r.U(60);
    cxDest = r.L(72), cyDest = r.L(76);
  } else {
    // rclBounds, xDest, yDest, cxDest, cyDest, dwRop, xSrc, ySrc, xformSrc (24), crBkColorSrc,
    // iUsageSrc, offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc[, cxSrc, cySrc].
    xDest = r.L(24), yDest = r.L(28), cxDest = r.L(32), cyDest = r.L(36);
    xSrc = r.L(44), ySrc = r.L(48);
    offBmi = r.U(84), cbBmi = r.U(88), offBits = r.U(92), cbBits = r.U(96);
    // EMR_BITBLT carries no source size, so it takes the destination's and draws one source pixel
    // per logical unit.
    cxSrc = type == EMR_STRETCHBLT ? r.L(100) : cxDest;
    cySrc = type == EMR_STRETCHBLT ? r.L(104) : cyDest;
    if (cbBmi == 0) {
      // No source: the rectangle is filled with the brush (PATCOPY) or black/white.
      const DWORD rop = r.U(40);
      // Operations other than the three handled here paint nothing when there is no source.
      ApplyClip();
      if (!Logical()) return true;
      cairo_new_path(m_cr);
      cairo_rectangle(m_cr, xDest, yDest, cxDest, cyDest);
      if (rop == 0x00F00021) Fill();  // PATCOPY
      else if (rop == 0x00000042 || rop == 0x00FF0062) {
        SetColor(m_cr, rop == 0x00000042 ? 0 : RGB(255, 255, 255));
        cairo_fill_preserve(m_cr);
      }
      cairo_new_path(m_cr);
      return true;
    }
  }
  if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return true;
  cairo_surface_t* img = qg_win::detail::DibSurface(r.At(offBmi), cbBmi, r.At(offBits), cbBits);
  if (!img) return true;  // a bitmap that cannot be read is left out
  ApplyClip();
  if (Logical() && cxSrc != 0 && cySrc != 0) {
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, xDest, yDest, cxDest, cyDest);
    // cairo_paint covers the whole clip, and the padded source has no edge of its own, so this is
    // what limits the image to its rectangle.
    cairo_clip(m_cr);
    cairo_translate(m_cr, xDest, yDest);
    cairo_scale(m_cr, cxDest / cxSrc, cyDest / cySrc);
    // Cairo ties a source to the matrix in force when it is set, so this has to follow the
    // translate and scale. The negative offsets bring surface pixel xSrc, ySrc to the destination
    // corner.
    cairo_set_source_surface(m_cr, img, -xSrc, -ySrc);
    // GDI stretches by repeating pixels; shrinking averages them.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // The determinant is the device area of one source pixel. Scales of 4 and 0.5 give 2, which
    // counts as enlarged.
    const bool enlarged = std::fabs(m.xx * m.yy - m.xy * m.yx) >= 1;
    // Repeats the edge pixels outward, so filtering at the border does not blend in transparent
    // surroundings.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cr), enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
  }
  // Runs also when nothing was drawn; the reference from DibSurface is this method's to release.
  cairo_surface_destroy(img);
  return true;
}

// Field offsets count from the start of the record, whose first 8 bytes are type and size. False
// comes from EMR_EOF and from poly or text records whose data does not fit; other unusable values
// are ignored and the play continues.
bool EmfPlayer::Play(DWORD type, const Rec& r) {
  State& s = m_state;
  switch (type) {
    case EMR_HEADER: return true;
    case EMR_EOF: return false;
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
      return Poly(type, r, false);
    // The 16-bit forms go on under their 32-bit type; the last argument alone tells how the points
    // are stored.
    case EMR_POLYBEZIER16: return Poly(EMR_POLYBEZIER, r, true);
    case EMR_POLYGON16: return Poly(EMR_POLYGON, r, true);
    case EMR_POLYLINE16: return Poly(EMR_POLYLINE, r, true);
    case EMR_POLYBEZIERTO16: return Poly(EMR_POLYBEZIERTO, r, true);
    case EMR_POLYLINETO16: return Poly(EMR_POLYLINETO, r, true);
    case EMR_POLYPOLYLINE: return PolyPoly(r, false, false);
    case EMR_POLYPOLYGON: return PolyPoly(r, false, true);
    case EMR_POLYPOLYLINE16: return PolyPoly(r, true, false);
    case EMR_POLYPOLYGON16: return PolyPoly(r, true, true);
    case EMR_SETWINDOWEXTEX:
      // A zero in either extent would break the division in Full, so the pair is dropped and the
      // former one stays.
      if (r.L(8) != 0 && r.L(12) != 0) s.winExtX = r.L(8), s.winExtY = r.L(12);
      return true;
    case EMR_SETWINDOWORGEX: s.winOrgX = r.L(8), s.winOrgY = r.L(12); return true;
    case EMR_SETVIEWPORTEXTEX:
      if (r.L(8) != 0 && r.L(12) != 0) s.vpExtX = r.L(8), s.vpExtY = r.L(12);
      return true;
    case EMR_SETVIEWPORTORGEX: s.vpOrgX = r.L(8), s.vpOrgY = r.L(12); return true;
    case EMR_SETMAPMODE:
      if (r.L(8) >= MM_TEXT && r.L(8) <= MM_ANISOTROPIC) s.mapMode = r.L(8);
      return true;
    case EMR_SETBKMODE: s.bkMode = r.L(8); return true;
    case EMR_SETPOLYFILLMODE: s.polyFillMode = r.L(8); return true;
    case EMR_SETTEXTALIGN: s.textAlign = r.U(8); return true;
    // The top byte is cut off so that only the red, green and blue bytes remain.
    case EMR_SETTEXTCOLOR: s.textColor = r.U(8) & 0xFFFFFF; return true;
    case EMR_SETBKCOLOR: s.bkColor = r.U(8) & 0xFFFFFF; return true;
    case EMR_MOVETOEX:
      m_cx = r.L(8), m_cy = r.L(12);
      // Outside a bracket it is enough to remember the position, since the next drawing record
      // starts from it. Inside one the move begins a new figure at once.
      if (m_inPath && Logical()) cairo_move_to(m_cr, m_cx, m_cy);
      return true;
    case EMR_LINETO: {
      const double x = r.L(8), y = r.L(12);
      if (!Begin()) return true;
      if (!m_inPath || !cairo_has_current_point(m_cr)) cairo_move_to(m_cr, m_cx, m_cy);
      cairo_line_to(m_cr, x, y);
      m_cx = x, m_cy = y;
      Finish(false, true);
      return true;
    }
    case EMR_INTERSECTCLIPRECT: {
      double box[4];
      // Converted right away, so later changes of mapping or world transform do not move a clip
      // already set.
      DeviceBoxOf(r.L(8), r.L(12), r.L(16), r.L(20), box);
      SetClipToDeviceBox(box[0], box[1], box[2], box[3], true);
      return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
      // cbRgnData, iMode (RGN_AND 1, RGN_COPY 5), region: a header of 32 bytes and rectangles in
      // device units of the reference device; its bounding box stands for it.
      const DWORD cb = r.U(8), mode = r.U(12);
      if (mode == 5 && cb == 0) {
        s.clip.reset();
        m_clipDirty = true;
        return true;
      }
      // The region header starts at offset 16 and has its bounding box 16 bytes in, so the edges
      // are read from offset 32 on.
      if (cb < 32 || !r.Has(16, 32)) return true;
      double x1 = r.L(16 + 16), y1 = r.L(16 + 20), x2 = r.L(16 + 24), y2 = r.L(16 + 28);
      // The region is already in reference pixels, so the world transform and the page mapping are
      // left out and just the last two steps of Full apply.
      cairo_matrix_transform_point(&m_refToDevice, &x1, &y1);
      cairo_matrix_transform_point(&m_refToDevice, &x2, &y2);
      cairo_matrix_transform_point(&m_base, &x1, &y1);
      cairo_matrix_transform_point(&m_base, &x2, &y2);
      if (mode == 1 || mode == 5) SetClipToDeviceBox(x1, y1, x2, y2, mode == 1);
      return true;
    }
    case EMR_SAVEDC:
      if (m_saved.size() < kMaxSavedStates) m_saved.push_back(s);
      return true;
    case EMR_RESTOREDC: {
      const LONG rel = r.L(8);
      // Negative values count back from the latest save, positive ones from the first. With three
      // saves, -1 gives index 2 and 1 gives index 0; zero gives -1 and is ignored below.
      const long target = rel < 0 ? long(m_saved.size()) + rel : rel - 1;
      if (target < 0 || target >= long(m_saved.size())) return true;
      m_state = m_saved[std::size_t(target)];
      // The restored state and those saved after it are dropped. With three saves, restoring -2
      // takes index 1 and leaves one.
      m_saved.resize(std::size_t(target));
      m_clipDirty = true;
      return true;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      cairo_matrix_t m;
      // The record's six floats are in the order that cairo_matrix_init expects, so they pass
      // straight through.
      cairo_matrix_init(&m, r.F(8), r.F(12), r.F(16), r.F(20), r.F(24), r.F(28));
      // EMR_SETWORLDTRANSFORM has no mode field and is treated as a plain set.
      const DWORD mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U(32);
      // An unknown mode leaves the world as it is. The order of a product matters: with a world
      // that moves by 100 and a new matrix that doubles, x = 10 becomes 120 by left multiplication
      // and 220 by right.
      cairo_matrix_t result = s.world;
      if (mode == 1) cairo_matrix_init_identity(&result);           // MWT_IDENTITY
      else if (mode == 2) cairo_matrix_multiply(&result, &m, &s.world);  // MWT_LEFTMULTIPLY
      else if (mode == 3) cairo_matrix_multiply(&result, &s.world, &m);  // MWT_RIGHTMULTIPLY
      else if (mode == 4) result = m;                                   // MWT_SET
      cairo_matrix_t inv = result;
      // A matrix without an inverse is refused, so the world transform stays invertible
      // throughout.
      if (cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) s.world = result;
      return true;
    }
    case EMR_SELECTOBJECT: Select(r.U(8)); return true;
    case EMR_DELETEOBJECT:
      if (r.U(8) < m_table.size()) m_table[r.U(8)] = Object{};
      return true;
    case EMR_CREATEPEN: {
      Object o;
      o.kind = Object::PenKind;
      // LOGPEN stores its width as a point, of which x counts; that is why offset 20 is passed
      // over.
      o.pen = {r.U(12), double(r.L(16)), r.U(24) & 0xFFFFFF};
      CreateObject(r.U(8), o);
      return true;
    }
    case EMR_EXTCREATEPEN: {
      // ihPen, offBmi, cbBmi, offBits, cbBits, then LOGPEN_EX: style, width, brush style, colour.
      Object o;
      o.kind = Object::PenKind;
      o.pen = {r.U(28), double(r.U(32)), r.U(40) & 0xFFFFFF};
      // A pen with a null brush draws nothing. Stroke looks at the style alone, so the fact is
      // moved there.
      if (r.U(36) == BS_NULL) o.pen.style = PS_NULL;
      CreateObject(r.U(8), o);
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      Object o;
      o.kind = Object::BrushKind;
      o.brush = {r.U(12), r.U(16) & 0xFFFFFF, r.U(20)};
      // Fill knows solid, null and hatched brushes. Other styles are drawn as solid in the colour
      // field's value.
      if (o.brush.style != BS_SOLID && o.brush.style != BS_NULL && o.brush.style != BS_HATCHED) o.brush.style = BS_SOLID;
      CreateObject(r.U(8), o);
      return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      // A LOGFONTW takes 92 bytes: 28 of numbers and flags, then 32 UTF-16 units of face name from
      // offset 40. A shorter record creates no font.
      if (!r.Has(12, 92)) return true;
      Object o;
      o.kind = Object::FontKind;
      LOGFONTW& lf = o.font.lf;
      lf.lfHeight = r.L(12);
      lf.lfWidth = r.L(16);
      lf.lfEscapement = r.L(20);
      lf.lfOrientation = r.L(24);
      lf.lfWeight = r.L(28);
      lf.lfItalic = r.At(32)[0];
      lf.lfUnderline = r.At(33)[0];
      lf.lfStrikeOut = r.At(34)[0];
      lf.lfCharSet = r.At(35)[0];
      for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(r.At(40)[2 * i] | (r.At(40)[2 * i + 1] << 8));
      // The record may use all 32 units, so the end of the name is forced.
      lf.lfFaceName[LF_FACESIZE - 1] = 0;
      CreateObject(r.U(8), o);
      return true;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT: {
      double l, t, rr, b;
      Box(r, &l, &t, &rr, &b);
      if (!Begin()) return true;
      if (type == EMR_ELLIPSE) {
        EllipsePath(m_cr, l, t, rr, b);
      } else if (type == EMR_ROUNDRECT) {
        // The record gives the full size of the corner ellipse, and the radius is half of it,
        // limited by the box: in a box 100 wide, 30 gives 15 and 300 gives 50.
        const double cw = std::min(std::fabs(double(r.L(24))), std::fabs(rr - l)) / 2;
        const double ch = std::min(std::fabs(double(r.L(28))), std::fabs(b - t)) / 2;
        const double x0 = std::min(l, rr), y0 = std::min(t, b), x1 = std::max(l, rr), y1 = std::max(t, b);
        RoundRectPath(m_cr, x0, y0, x1, y1, cw, ch);
      } else {
        cairo_rectangle(m_cr, l, t, rr - l, b - t);
      }
      Finish(true, true);
      return true;
    }
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: ArcRecord(type, r); return true;
    case EMR_BEGINPATH:
      m_inPath = true;
      cairo_new_path(m_cr);
      return true;
    // The path stays in the context for the record that will use it; a figure drawn in between
    // would clear it in Begin.
    case EMR_ENDPATH: m_inPath = false; return true;
    case EMR_ABORTPATH:
      m_inPath = false;
      cairo_new_path(m_cr);
      return true;
    case EMR_CLOSEFIGURE:
      if (cairo_has_current_point(m_cr)) cairo_close_path(m_cr);
      return true;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: {
      // Also closes a bracket that had no EMR_ENDPATH, so later figures are painted directly
      // again.
      m_inPath = false;
      ApplyClip();
      if (!Logical()) {
        cairo_new_path(m_cr);
        return true;
      }
      // The fill comes first, so that the pen's inner half is not painted over.
      if (type != EMR_STROKEPATH) Fill();
      if (type != EMR_FILLPATH) Stroke();
      cairo_new_path(m_cr);
      return true;
    }
    case EMR_SELECTCLIPPATH: {
      // The path's extents stand for it.
      m_inPath = false;
      // Under the identity matrix the extents come out in the surface's own space, which is what
      // the clip box uses.
      cairo_identity_matrix(m_cr);
      double x1, y1, x2, y2;
      cairo_path_extents(m_cr, &x1, &y1, &x2, &y2);
      cairo_new_path(m_cr);
      SetClipToDeviceBox(x1, y1, x2, y2, r.U(8) == 1);
      return true;
    }
    case EMR_EXTTEXTOUTW: return Text(r);
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: return Bitmap(type, r);
    default: return true;
  }
}

}  // namespace

namespace qg_win {

// Checks the header and copies it out. On failure the caller's structure is left untouched.
bool ReadEnhMetafileHeader(const BYTE* bits, std::size_t size, ENHMETAHEADER* header) {
  if (!bits || size < sizeof(ENHMETAHEADER) || !header) return false;
  const Rec r(bits, size);
  const DWORD nSize = r.U(4);
  // The header record may be longer than the structure, since a description can follow it, but it
  // must cover the structure, fit the data and be a multiple of 4.
  if (r.U(0) != EMR_HEADER || r.U(40) != kEmfSignature || nSize < sizeof(ENHMETAHEADER) || nSize > size || nSize % 4)
    return false;
  // Copied rather than cast, because the bytes need not be aligned for the structure.
  ENHMETAHEADER h{};
  std::memcpy(&h, bits, sizeof h);
  *header = h;
  return true;
}

// Replays the records into rect. FALSE can also follow a partial drawing: what was painted before
// a malformed record stays.
BOOL PlayEnhMetafileBits(HDC hdc, const BYTE* bits, std::size_t size, const RECT* rect) {
  ENHMETAHEADER h{};
  if (!rect || !ReadEnhMetafileHeader(bits, size, &h)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL result = TRUE;
  const bool ok = detail::WithDeviceCairo(hdc, [&](cairo_t* cr, const detail::DeviceMapping& m) {
    EmfPlayer player(cr, h, m, *rect);
    const Rec all(bits, size);
    std::size_t at = 0;
    while (at < size) {
      // A tail too short for a type and size ends the play without making it a failure.
      if (size - at < 8) break;
      const DWORD type = all.U(at), recSize = all.U(at + 4);
      // The minimum of 8 makes sure that each step advances. Comparing with size - at, not adding
      // to at, avoids overflow for sizes near the 32-bit limit.
      if (recSize < 8 || recSize % 4 || recSize > size - at) {
        result = FALSE;
        break;
      }
      // The reader spans this record alone, so its offsets are relative to the record and Has
      // cannot accept a range in a neighbouring one.
      if (!player.Play(type, Rec(bits + at, recSize))) {
        // EMR_EOF is the normal end; any other stop means that the record's data did not fit.
        if (type != EMR_EOF) result = FALSE;
        break;
      }
      at += recSize;
    }
  });
  return ok ? result : FALSE;
}

}  // namespace qg_win
