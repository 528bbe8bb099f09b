// GDI objects and device contexts, drawing with Cairo onto 32-bit DIB sections.
#include "platform/win/gdi.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/utf.h"
#include "platform/win/gdi_internal.h"

namespace {

using namespace qg_win::detail;  // the painting shared with the enhanced-metafile player

constexpr LONG kMaxBitmapSide = 16384;

enum class ObjKind { Bitmap, Pen, Brush, Font };

struct GdiObject {
  ObjKind kind = ObjKind::Pen;
  bool stock = false;
  // Bitmap.
  LONG width = 0, height = 0;  // height > 0
  bool topDown = false;
  std::unique_ptr<BYTE[]> pixels;
  HDC selectedIn = nullptr;
  // Pen, brush, font.
  LOGPEN pen{};
  LOGBRUSH brush{};
  LOGFONTW font{};
};

struct DcState {
  int mapMode = MM_TEXT;
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  int polyFillMode = ALTERNATE;
  UINT textAlign = TA_LEFT | TA_TOP;
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  POINT current{0, 0};
  std::optional<std::array<double, 4>> clip;  // device left, top, right, bottom
};

struct DeviceContext {
  bool info = false;
  DcState state;
  std::vector<DcState> saved;
};

std::recursive_mutex g_mutex;
std::unordered_map<ULONG_PTR, std::unique_ptr<GdiObject>> g_objects;
std::unordered_map<ULONG_PTR, std::unique_ptr<DeviceContext>> g_dcs;
ULONG_PTR g_nextObject = 0x54000000;
ULONG_PTR g_nextDc = 0x55000000;
HGDIOBJ g_stock[18] = {};
HGDIOBJ g_defaultBitmap = nullptr;

HGDIOBJ AddObject(std::unique_ptr<GdiObject> obj) {
  ULONG_PTR value = g_nextObject;
  g_nextObject += 4;
  g_objects.emplace(value, std::move(obj));
  return reinterpret_cast<HGDIOBJ>(value);
}

GdiObject* FindObject(HGDIOBJ h) {
  auto it = g_objects.find(reinterpret_cast<ULONG_PTR>(h));
  return it == g_objects.end() ? nullptr : it->second.get();
}

DeviceContext* FindDc(HDC hdc) {
  auto it = g_dcs.find(reinterpret_cast<ULONG_PTR>(hdc));
  if (it == g_dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

HGDIOBJ MakeStock(ObjKind kind, const LOGPEN* pen, const LOGBRUSH* brush, const LOGFONTW* font) {
  auto obj = std::make_unique<GdiObject>();
  obj->kind = kind;
  obj->stock = true;
  if (pen) obj->pen = *pen;
  if (brush) obj->brush = *brush;
  if (font) obj->font = *font;
  return AddObject(std::move(obj));
}

void InitStock() {
  if (g_stock[WHITE_BRUSH]) return;
  const COLORREF grays[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                             RGB(0, 0, 0)};
  for (int i = 0; i < 5; ++i) {
    LOGBRUSH b{BS_SOLID, grays[i], 0};
    g_stock[i] = MakeStock(ObjKind::Brush, nullptr, &b, nullptr);
  }
  LOGBRUSH nullBrush{BS_NULL, 0, 0};
  g_stock[NULL_BRUSH] = MakeStock(ObjKind::Brush, nullptr, &nullBrush, nullptr);
  LOGPEN white{PS_SOLID, {0, 0}, RGB(255, 255, 255)}, black{PS_SOLID, {0, 0}, 0}, none{PS_NULL, {0, 0}, 0};
  g_stock[WHITE_PEN] = MakeStock(ObjKind::Pen, &white, nullptr, nullptr);
  g_stock[BLACK_PEN] = MakeStock(ObjKind::Pen, &black, nullptr, nullptr);
  g_stock[NULL_PEN] = MakeStock(ObjKind::Pen, &none, nullptr, nullptr);
  LOGFONTW f{};
  f.lfHeight = -16;
  f.lfWeight = FW_NORMAL;
  const char16_t face[] = u"Liberation Sans";
  std::memcpy(f.lfFaceName, face, sizeof(face));
  g_stock[SYSTEM_FONT] = MakeStock(ObjKind::Font, nullptr, nullptr, &f);
  g_stock[DEFAULT_GUI_FONT] = g_stock[SYSTEM_FONT];
  auto bmp = std::make_unique<GdiObject>();
  bmp->kind = ObjKind::Bitmap;
  bmp->stock = true;
  bmp->width = bmp->height = 1;
  bmp->pixels = std::make_unique<BYTE[]>(4);
  g_defaultBitmap = AddObject(std::move(bmp));
}

DcState DefaultState() {
  DcState s;
  s.pen = g_stock[BLACK_PEN];
  s.brush = g_stock[WHITE_BRUSH];
  s.font = g_stock[SYSTEM_FONT];
  s.bitmap = g_defaultBitmap;
  return s;
}

HDC NewDc(bool info) {
  InitStock();
  auto dc = std::make_unique<DeviceContext>();
  dc->info = info;
  dc->state = DefaultState();
  if (info) dc->state.bitmap = nullptr;
  ULONG_PTR value = g_nextDc;
  g_nextDc += 4;
  g_dcs.emplace(value, std::move(dc));
  return reinterpret_cast<HDC>(value);
}

// Pixels per logical unit of a fixed mapping mode, display at 96 dpi; y upwards.
void FixedExtents(int mode, SIZE* window, SIZE* viewport) {
  switch (mode) {
    case MM_LOMETRIC: *window = {254, 254}; *viewport = {96, -96}; break;
    case MM_HIMETRIC: *window = {2540, 2540}; *viewport = {96, -96}; break;
    case MM_LOENGLISH: *window = {100, 100}; *viewport = {96, -96}; break;
    case MM_HIENGLISH: *window = {1000, 1000}; *viewport = {96, -96}; break;
    case MM_TWIPS: *window = {1440, 1440}; *viewport = {96, -96}; break;
    default: *window = {1, 1}; *viewport = {1, 1}; break;
  }
}

// The logical-to-device transform of a state.
struct Transform {
  double sx = 1, sy = 1, ox = 0, oy = 0;  // device = l * s + o
  double X(double x) const { return x * sx + ox; }
  double Y(double y) const { return y * sy + oy; }
  double Length(double l) const { return l * std::sqrt(std::fabs(sx * sy)); }
};

Transform TransformOf(const DcState& s) {
  Transform t;
  t.sx = static_cast<double>(s.viewportExt.cx) / s.windowExt.cx;
  t.sy = static_cast<double>(s.viewportExt.cy) / s.windowExt.cy;
  if (s.mapMode == MM_ISOTROPIC) {
    double m = std::min(std::fabs(t.sx), std::fabs(t.sy));
    t.sx = std::copysign(m, t.sx);
    t.sy = std::copysign(m, t.sy);
  }
  t.ox = s.viewportOrg.x - s.windowOrg.x * t.sx;
  t.oy = s.viewportOrg.y - s.windowOrg.y * t.sy;
  return t;
}

// A Cairo context over the DIB selected into a memory context, in device pixels with y down.
class Canvas {
 public:
  explicit Canvas(DeviceContext* dc) : m_dc(dc) {
    if (!dc || dc->info) return;
    GdiObject* bmp = FindObject(dc->state.bitmap);
    if (!bmp || bmp->kind != ObjKind::Bitmap || !bmp->pixels) return;
    m_surface = cairo_image_surface_create_for_data(bmp->pixels.get(), CAIRO_FORMAT_RGB24, bmp->width, bmp->height,
                                                    bmp->width * 4);
    m_cr = cairo_create(m_surface);
    if (!bmp->topDown) {
      // Memory row 0 is the bottom row of the image: draw mirrored so the image reads upright.
      cairo_matrix_t flip;
      cairo_matrix_init(&flip, 1, 0, 0, -1, 0, bmp->height);
      cairo_set_matrix(m_cr, &flip);
    }
    const auto& clip = dc->state.clip;
    if (clip) {
      cairo_rectangle(m_cr, (*clip)[0], (*clip)[1], (*clip)[2] - (*clip)[0], (*clip)[3] - (*clip)[1]);
      cairo_clip(m_cr);
    }
    m_t = TransformOf(dc->state);
  }
  ~Canvas() {
    if (m_cr) cairo_destroy(m_cr);
    if (m_surface) {
      cairo_surface_flush(m_surface);
      cairo_surface_destroy(m_surface);
    }
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return m_cr != nullptr; }
  cairo_t* cr() const { return m_cr; }
  const Transform& t() const { return m_t; }
  const DcState& state() const { return m_dc->state; }

  // Fills the current path with the selected brush (keeps the path).
  void FillPath() {
    GdiObject* b = FindObject(state().brush);
    if (!b || b->kind != ObjKind::Brush || b->brush.lbStyle == BS_NULL) return;
    cairo_set_fill_rule(m_cr, state().polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (b->brush.lbStyle == BS_HATCHED) {
      if (state().bkMode == OPAQUE) {
        SetColor(m_cr, state().bkColor);
        cairo_fill_preserve(m_cr);
      }
      cairo_save(m_cr);
      cairo_clip_preserve(m_cr);
      SetColor(m_cr, b->brush.lbColor);
      cairo_set_line_width(m_cr, 1);
      double x1, y1, x2, y2;
      cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
      cairo_new_path(m_cr);
      HatchPath(m_cr, static_cast<int>(b->brush.lbHatch), x1, y1, x2, y2);
      cairo_stroke(m_cr);
      cairo_restore(m_cr);
      return;
    }
    SetColor(m_cr, b->brush.lbColor);
    cairo_fill_preserve(m_cr);
  }

  // Strokes the current path with the selected pen, then clears the path.
  void StrokePath() {
    GdiObject* p = FindObject(state().pen);
    if (p && p->kind == ObjKind::Pen && (p->pen.lopnStyle & 0x0F) != PS_NULL) {
      double width = p->pen.lopnWidth.x <= 0 ? 1.0 : std::max(1.0, m_t.Length(p->pen.lopnWidth.x));
      cairo_set_line_width(m_cr, width);
      cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
      SetPenDash(m_cr, p->pen.lopnStyle, std::max(1.0, width));
      SetColor(m_cr, p->pen.lopnColor);
      cairo_stroke(m_cr);
    }
    cairo_new_path(m_cr);
  }

 private:
  DeviceContext* m_dc;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  Transform m_t;
};

// The device box of a logical box, normalised.
void DeviceBox(const Transform& t, int left, int top, int right, int bottom, double box[4]) {
  double x1 = t.X(left), x2 = t.X(right), y1 = t.Y(top), y2 = t.Y(bottom);
  box[0] = std::min(x1, x2);
  box[1] = std::min(y1, y2);
  box[2] = std::max(x1, x2);
  box[3] = std::max(y1, y2);
}

enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArc(HDC hdc, ArcKind kind, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  double box[4];
  DeviceBox(c.t(), left, top, right, bottom, box);
  const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
  const double rx = (box[2] - box[0]) / 2, ry = (box[3] - box[1]) / 2;
  if (rx <= 0 || ry <= 0) return TRUE;
  const double a0 = std::atan2((c.t().Y(ys) - cy) / ry, (c.t().X(xs) - cx) / rx);
  double a1 = std::atan2((c.t().Y(ye) - cy) / ry, (c.t().X(xe) - cx) / rx);
  cairo_t* cr = c.cr();
  // Counter-clockwise on the device (y down) is the direction of decreasing angle; equal
  // radials give the full ellipse, as GDI draws it.
  if (a1 >= a0) a1 -= 2 * kPi;
  cairo_new_path(cr);
  if (kind == ArcKind::Pie) cairo_move_to(cr, cx, cy);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  cairo_restore(cr);
  if (kind != ArcKind::Arc) {
    cairo_close_path(cr);
    c.FillPath();
  }
  c.StrokePath();
  return TRUE;
}

// The font of a context as a Cairo face and pixel size.
struct FontSetup {
  double size = 16;
  double angle = 0;  // radians, counter-clockwise on the device
  bool underline = false, strikeout = false;
};

// Whether the face fontconfig gives for a family has a glyph for ch: a Cyrillic text under a
// family whose stand-in has only Latin glyphs (Cambria's) would show empty boxes.
bool FaceCovers(const std::string& family, FcChar32 ch) {
  static std::mutex mutex;
  static std::vector<std::pair<std::string, bool>> known;  // (family + char) -> covered
  const std::string key = family + "/" + std::to_string(ch);
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [k, v] : known)
    if (k == key) return v;
  bool covered = true;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()))) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcCharSet* set = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch && set) covered = FcCharSetHasChar(set, ch);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  if (known.size() < 256) known.emplace_back(key, covered);
  return covered;
}

FontSetup ApplyFont(cairo_t* cr, const GdiObject* font, const Transform& t) {
  FontSetup f;
  LOGFONTW lf{};
  if (font && font->kind == ObjKind::Font) lf = font->font;
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
  if (face.empty()) face = u"Liberation Sans";
  // A Russian-charset font whose face has no Cyrillic here: a face of the same kind that has.
  if (lf.lfCharSet == 204 && !FaceCovers(Utf16ToUtf8(face), 0x0416))
    face = (lf.lfPitchAndFamily & 0xF0) == 0x10 ? u"Liberation Serif" : u"Liberation Sans";
  cairo_select_font_face(cr, Utf16ToUtf8(face).c_str(), lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         lf.lfWeight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  const double scale = std::fabs(t.sy);
  double height = lf.lfHeight == 0 ? 16.0 : std::fabs(lf.lfHeight * scale);
  height = std::clamp(height, 0.5, 4096.0);
  cairo_set_font_size(cr, height);
  if (lf.lfHeight > 0) {
    // A cell height: scale so that ascent plus descent equals it.
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    if (fe.ascent + fe.descent > 0) height = height * height / (fe.ascent + fe.descent);
    cairo_set_font_size(cr, height);
  }
  f.size = height;
  f.angle = lf.lfEscapement / 10.0 * kPi / 180.0;
  f.underline = lf.lfUnderline != 0;
  f.strikeout = lf.lfStrikeOut != 0;
  return f;
}

BOOL DrawText(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
              const INT* dx) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (count > 0 && !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  cairo_t* cr = c.cr();
  const Transform& t = c.t();
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    double box[4];
    DeviceBox(t, rect->left, rect->top, rect->right, rect->bottom, box);
    if (options & ETO_OPAQUE) {
      cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
      SetColor(cr, c.state().bkColor);
      cairo_fill(cr);
    }
    if (options & ETO_CLIPPED) {
      cairo_rectangle(cr, box[0], box[1], box[2] - box[0], box[3] - box[1]);
      cairo_clip(cr);
    }
  }
  if (count == 0) return TRUE;
  const FontSetup f = ApplyFont(cr, FindObject(c.state().font), t);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);

  // Glyph positions along the baseline, in device pixels from the reference point.
  std::vector<std::string> pieces;
  std::vector<double> offsets;
  double advance = 0;
  const std::u16string_view all(text, count);
  for (UINT i = 0; i < count;) {
    UINT n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < count) ? 2 : 1;
    std::string piece = Utf16ToUtf8(all.substr(i, n));
    offsets.push_back(advance);
    if (dx) {
      advance += t.Length(dx[i]) ;
      if (n == 2) advance += t.Length(dx[i + 1]);
    } else {
      cairo_text_extents_t te;
      cairo_text_extents(cr, piece.c_str(), &te);
      advance += te.x_advance;
    }
    pieces.push_back(std::move(piece));
    i += n;
  }
  const UINT align = c.state().textAlign;
  double ox = 0, oy = 0;
  TextOffset(align, advance, fe, &ox, &oy);

  double px = t.X(x), py = t.Y(y);
  if (align & TA_UPDATECP) {
    px = t.X(c.state().current.x);
    py = t.Y(c.state().current.y);
  }
  cairo_save(cr);
  cairo_translate(cr, px, py);
  cairo_rotate(cr, -f.angle);
  if (c.state().bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    cairo_rectangle(cr, ox, oy - fe.ascent, advance, fe.ascent + fe.descent);
    SetColor(cr, c.state().bkColor);
    cairo_fill(cr);
  }
  SetColor(cr, c.state().textColor);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    cairo_move_to(cr, ox + offsets[i], oy);
    cairo_show_text(cr, pieces[i].c_str());
  }
  const double lineWidth = std::max(1.0, f.size / 14);
  if (f.underline) {
    cairo_rectangle(cr, ox, oy + fe.descent / 3, advance, lineWidth);
    cairo_fill(cr);
  }
  if (f.strikeout) {
    cairo_rectangle(cr, ox, oy - fe.ascent / 3, advance, lineWidth);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  if (align & TA_UPDATECP) {
    dc->state.current.x += static_cast<LONG>(std::lround(t.sx != 0 ? advance / t.sx : 0));
  }
  return TRUE;
}

BOOL DrawPoly(HDC hdc, const POINT* points, const INT* counts, int polygons, bool close) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (polygons <= 0 || !points || !counts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  cairo_t* cr = c.cr();
  cairo_new_path(cr);
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    if (counts[k] < 0) return FALSE;
    for (int i = 0; i < counts[k]; ++i, ++p) {
      if (i == 0) cairo_move_to(cr, c.t().X(p->x), c.t().Y(p->y));
      else cairo_line_to(cr, c.t().X(p->x), c.t().Y(p->y));
    }
    if (close && counts[k] > 0) cairo_close_path(cr);
  }
  if (close) c.FillPath();
  c.StrokePath();
  return TRUE;
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biWidth > kMaxBitmapSide || height <= 0 || height > kMaxBitmapSide || h.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_unique<GdiObject>();
  obj->kind = ObjKind::Bitmap;
  obj->width = h.biWidth;
  obj->height = height;
  obj->topDown = h.biHeight < 0;
  const std::size_t bytes = static_cast<std::size_t>(h.biWidth) * height * 4;
  obj->pixels.reset(new (std::nothrow) BYTE[bytes]());
  if (!obj->pixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* bits = obj->pixels.get();
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  InitStock();
  HGDIOBJ handle = AddObject(std::move(obj));
  if (ppvBits) *ppvBits = bits;
  return static_cast<HBITMAP>(handle);
}

HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR, const void*) {
  auto isDisplay = [](LPCWSTR s) {
    if (!s) return false;
    std::u16string v(s);
    std::transform(v.begin(), v.end(), v.begin(), [](char16_t ch) { return ch >= u'a' && ch <= u'z' ? ch - 32 : ch; });
    return v == u"DISPLAY";
  };
  if (!isDisplay(pszDriver) && !isDisplay(pszDevice)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return NewDc(true);
}

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (hdc && !FindDc(hdc)) return nullptr;
  return NewDc(false);
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (GdiObject* bmp = FindObject(dc->state.bitmap)) {
    if (bmp->selectedIn == hdc) bmp->selectedIn = nullptr;
  }
  g_dcs.erase(reinterpret_cast<ULONG_PTR>(hdc));
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case HORZRES:
    case VERTRES: {
      if (dc->info) return index == HORZRES ? 1920 : 1080;
      GdiObject* bmp = FindObject(dc->state.bitmap);
      if (!bmp) return 0;
      return index == HORZRES ? bmp->width : bmp->height;
    }
    default: return 0;
  }
}

int SetMapMode(HDC hdc, int mode) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int old = dc->state.mapMode;
  if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
    FixedExtents(mode, &dc->state.windowExt, &dc->state.viewportExt);
  } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
    // Leaving a fixed mode keeps its scale as the starting extents, as GDI does.
  }
  dc->state.mapMode = mode;
  return old;
}

int GetMapMode(HDC hdc) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  return dc ? dc->state.mapMode : 0;
}

namespace {
BOOL SetExtent(HDC hdc, int x, int y, LPSIZE old, bool window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  SIZE& ext = window ? dc->state.windowExt : dc->state.viewportExt;
  if (old) *old = ext;
  if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ext = {x, y};
  return TRUE;
}
BOOL SetOrigin(HDC hdc, int x, int y, POINT* old, bool window) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  POINT& org = window ? dc->state.windowOrg : dc->state.viewportOrg;
  if (old) *old = org;
  org = {x, y};
  return TRUE;
}
}  // namespace

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) { return SetExtent(hdc, x, y, old, true); }
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) { return SetExtent(hdc, x, y, old, false); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) { return SetOrigin(hdc, x, y, old, true); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) { return SetOrigin(hdc, x, y, old, false); }

int SetBkMode(HDC hdc, int mode) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(dc->state.bkMode, mode);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0xFFFFFFFF;
  return std::exchange(dc->state.bkColor, color & 0xFFFFFF);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0xFFFFFFFF;
  return std::exchange(dc->state.textColor, color & 0xFFFFFF);
}

int SetPolyFillMode(HDC hdc, int mode) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(dc->state.polyFillMode, mode);
}

UINT SetTextAlign(HDC hdc, UINT align) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return GDI_ERROR;
  return std::exchange(dc->state.textAlign, align);
}

HGDIOBJ GetStockObject(int index) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  InitStock();
  if (index < 0 || index >= static_cast<int>(std::size(g_stock))) return nullptr;
  return g_stock[index];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return nullptr;
  GdiObject* obj = FindObject(h);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (obj->kind) {
    case ObjKind::Pen: return std::exchange(dc->state.pen, h);
    case ObjKind::Brush: return std::exchange(dc->state.brush, h);
    case ObjKind::Font: return std::exchange(dc->state.font, h);
    case ObjKind::Bitmap: {
      if (dc->info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (obj->selectedIn && obj->selectedIn != hdc && !obj->stock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = dc->state.bitmap;
      if (GdiObject* prev = FindObject(old)) prev->selectedIn = nullptr;
      if (!obj->stock) obj->selectedIn = hdc;
      dc->state.bitmap = h;
      // A saved state of this context must not bring back a bitmap that was replaced.
      for (auto& s : dc->saved) s.bitmap = h;
      return old;
    }
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  GdiObject* obj = FindObject(h);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (obj->stock) return TRUE;
  if (obj->kind == ObjKind::Bitmap && obj->selectedIn) return FALSE;
  for (auto& [key, dc] : g_dcs) {
    (void)key;
    if (dc->state.pen == h || dc->state.brush == h || dc->state.font == h) return FALSE;
  }
  // Saved states that still name it fall back to the defaults when restored.
  for (auto& [key, dc] : g_dcs) {
    (void)key;
    for (auto& s : dc->saved) {
      if (s.pen == h) s.pen = g_stock[BLACK_PEN];
      if (s.brush == h) s.brush = g_stock[WHITE_BRUSH];
      if (s.font == h) s.font = g_stock[SYSTEM_FONT];
    }
  }
  g_objects.erase(reinterpret_cast<ULONG_PTR>(h));
  return TRUE;
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  InitStock();
  auto obj = std::make_unique<GdiObject>();
  obj->kind = ObjKind::Pen;
  obj->pen = *pen;
  obj->pen.lopnColor &= 0xFFFFFF;
  if (obj->pen.lopnWidth.x < 0) obj->pen.lopnWidth.x = 0;
  return static_cast<HPEN>(AddObject(std::move(obj)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  LOGPEN pen{static_cast<UINT>(style), {width, 0}, color};
  return CreatePenIndirect(&pen);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  InitStock();
  auto obj = std::make_unique<GdiObject>();
  obj->kind = ObjKind::Brush;
  obj->brush = *brush;
  obj->brush.lbColor &= 0xFFFFFF;
  // Pattern and DIB brushes are not drawn as patterns: they paint their colour.
  if (obj->brush.lbStyle > BS_HATCHED) obj->brush.lbStyle = BS_SOLID;
  if (obj->brush.lbStyle == BS_HATCHED && obj->brush.lbHatch > static_cast<ULONG_PTR>(HS_DIAGCROSS))
    obj->brush.lbStyle = BS_SOLID;
  return static_cast<HBRUSH>(AddObject(std::move(obj)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH b{BS_SOLID, color, 0};
  return CreateBrushIndirect(&b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH b{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
  return CreateBrushIndirect(&b);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  InitStock();
  auto obj = std::make_unique<GdiObject>();
  obj->kind = ObjKind::Font;
  obj->font = *font;
  obj->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(obj)));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  GdiObject* b = FindObject(brush);
  if (!rect || !b || b->kind != ObjKind::Brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Canvas c(dc);
  if (!c.ok()) return 1;
  double box[4];
  DeviceBox(c.t(), rect->left, rect->top, rect->right, rect->bottom, box);
  cairo_t* cr = c.cr();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (b->brush.lbStyle != BS_NULL) {
    cairo_rectangle(cr, std::round(box[0]), std::round(box[1]), std::round(box[2]) - std::round(box[0]),
                    std::round(box[3]) - std::round(box[1]));
    SetColor(cr, b->brush.lbColor);
    cairo_fill(cr);
  }
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  double box[4];
  DeviceBox(c.t(), left, top, right, bottom, box);
  cairo_new_path(c.cr());
  cairo_rectangle(c.cr(), box[0], box[1], box[2] - box[0], box[3] - box[1]);
  c.FillPath();
  c.StrokePath();
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  double box[4];
  DeviceBox(c.t(), left, top, right, bottom, box);
  const double w = box[2] - box[0], h = box[3] - box[1];
  const double rx = std::min(std::fabs(width * c.t().sx) / 2, w / 2);
  const double ry = std::min(std::fabs(height * c.t().sy) / 2, h / 2);
  cairo_t* cr = c.cr();
  cairo_new_path(cr);
  RoundRectPath(cr, box[0], box[1], box[2], box[3], rx, ry);
  c.FillPath();
  c.StrokePath();
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  Canvas c(dc);
  if (!c.ok()) return TRUE;
  double box[4];
  DeviceBox(c.t(), left, top, right, bottom, box);
  cairo_new_path(c.cr());
  EllipsePath(c.cr(), box[0], box[1], box[2], box[3]);
  c.FillPath();
  c.StrokePath();
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.current;
  dc->state.current = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  {
    Canvas c(dc);
    if (c.ok()) {
      cairo_new_path(c.cr());
      cairo_move_to(c.cr(), c.t().X(dc->state.current.x), c.t().Y(dc->state.current.y));
      cairo_line_to(c.cr(), c.t().X(x), c.t().Y(y));
      c.StrokePath();
    }
  }
  dc->state.current = {x, y};
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  INT counts[1] = {count};
  return DrawPoly(hdc, points, counts, 1, true);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  INT counts[1] = {count};
  return DrawPoly(hdc, points, counts, 1, false);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  return DrawPoly(hdc, points, counts, polygons, true);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawText(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  return DrawText(hdc, x, y, options, rect, text, count, dx);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD) {
  if (!bits || !info || usage != DIB_RGB_COLORS || srcWidth == 0 || srcHeight == 0) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The sizes the header implies, as GDI trusts them: the header, its colour table or masks, and
  // the rows of pixels.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
  const std::size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (std::size_t(1) << h.biBitCount)) : 0;
  const std::size_t infoBytes = h.biSize + (h.biCompression == 3 ? 12 : std::min<std::size_t>(colours, 256) * 4);
  const std::size_t rows = static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  if (rows > 32767 || stride > 32767 * 4 * 8) return 0;
  cairo_surface_t* img =
      qg_win::detail::DibSurface(reinterpret_cast<const BYTE*>(info), infoBytes, static_cast<const BYTE*>(bits), stride * rows);
  if (!img) return 0;
  const int drawn = qg_win::detail::StretchSurface(hdc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                                                   srcHeight, img);
  cairo_surface_destroy(img);
  return drawn;
}

int qg_win::detail::StretchSurface(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                   int srcWidth, int srcHeight, cairo_surface_t* img) {
  if (!img || srcWidth == 0 || srcHeight == 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  Canvas c(dc);
  if (c.ok()) {
    cairo_t* cr = c.cr();
    const Transform& t = c.t();
    const double x0 = t.X(xDest), y0 = t.Y(yDest), x1 = t.X(xDest + destWidth), y1 = t.Y(yDest + destHeight);
    cairo_save(cr);
    cairo_rectangle(cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    cairo_clip(cr);
    cairo_translate(cr, x0, y0);
    cairo_scale(cr, (x1 - x0) / srcWidth, (y1 - y0) / srcHeight);
    cairo_set_source_surface(cr, img, -xSrc, -ySrc);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    const bool enlarged = std::fabs((x1 - x0) * (y1 - y0)) >= std::fabs(double(srcWidth) * srcHeight);
    cairo_pattern_set_filter(cairo_get_source(cr), enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

int SaveDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return FALSE;
  const int levels = static_cast<int>(dc->saved.size());
  const int target = saved < 0 ? levels + saved + 1 : saved;  // the level to go back to
  if (saved == 0 || target < 1 || target > levels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HGDIOBJ bitmap = dc->state.bitmap;
  dc->state = dc->saved[target - 1];
  dc->state.bitmap = bitmap;
  dc->saved.resize(target - 1);
  // Objects deleted since the save are gone: fall back to the defaults.
  if (!FindObject(dc->state.pen)) dc->state.pen = g_stock[BLACK_PEN];
  if (!FindObject(dc->state.brush)) dc->state.brush = g_stock[WHITE_BRUSH];
  if (!FindObject(dc->state.font)) dc->state.font = g_stock[SYSTEM_FONT];
  return TRUE;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return 0;
  double box[4];
  DeviceBox(TransformOf(dc->state), left, top, right, bottom, box);
  if (dc->state.clip) {
    const auto& c = *dc->state.clip;
    box[0] = std::max(box[0], c[0]);
    box[1] = std::max(box[1], c[1]);
    box[2] = std::min(box[2], c[2]);
    box[3] = std::min(box[3], c[3]);
    if (box[2] < box[0]) box[2] = box[0];
    if (box[3] < box[1]) box[3] = box[1];
  }
  dc->state.clip = std::array<double, 4>{box[0], box[1], box[2], box[3]};
  return (box[2] > box[0] && box[3] > box[1]) ? SIMPLEREGION : NULLREGION;
}

namespace qg_win {

BITMAPINFOHEADER MakeBitmapInfoHeader32(LONG width, LONG height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return h;
}

std::vector<BYTE> MakeBitmapFile32(LONG width, LONG height, const BYTE* pixels, std::size_t pixelBytes) {
  const LONG rows = height < 0 ? -height : height;
  if (width <= 0 || rows <= 0 || width > kMaxBitmapSide || rows > kMaxBitmapSide || !pixels) return {};
  const std::size_t bytes = static_cast<std::size_t>(width) * rows * 4;
  if (pixelBytes < bytes) return {};
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + bytes);
  const BITMAPINFOHEADER info = MakeBitmapInfoHeader32(width, height);
  std::vector<BYTE> out(file.bfOffBits + bytes);
  std::memcpy(out.data(), &file, sizeof(file));
  std::memcpy(out.data() + sizeof(file), &info, sizeof(info));
  std::memcpy(out.data() + file.bfOffBits, pixels, bytes);
  return out;
}

}  // namespace qg_win

namespace qg_win::detail {

bool WithDeviceCairo(HDC hdc, const std::function<void(cairo_t*, const DeviceMapping&)>& draw) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  DeviceContext* dc = FindDc(hdc);
  if (!dc) return false;
  Canvas c(dc);
  if (!c.ok()) return true;  // an information context draws nothing
  GdiObject* bmp = FindObject(dc->state.bitmap);
  // Device pixels, y down: the Canvas's own flip, without the logical transform.
  const DeviceMapping m{c.t().sx, c.t().sy, c.t().ox, c.t().oy, static_cast<int>(bmp->width),
                        static_cast<int>(bmp->height)};
  draw(c.cr(), m);
  return true;
}

}  // namespace qg_win::detail
