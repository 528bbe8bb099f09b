#include "fonts/font_metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/utf.h"

namespace qg::fonts {
namespace detail {

// One opened face: its advances as fractions of an em.
struct FaceData {
  FontMetrics* owner = nullptr;
  FT_Face face = nullptr;  // null: no file, widths estimated
  bool ownsFace = true;    // false for a copy that only changes the digits
  std::string family;
  std::string file;
  std::array<float, 256> latin{};
  float ascentEm = 0.9f, descentEm = 0.25f;  // Windows ascent and descent
  float digitEm = 0;  // the real font's digit advance where the face here is only near it
  // A face of fixed half and full cells (the CJK fonts with fixed-width Latin): Windows draws
  // them on whole-pixel cells, the full cell as high as the pixel size, the half cell its half
  // rounded up (SimSun 11 pt: 15 and 8 pixels).
  bool cells = false;
  // Characters above U+00FF, filled on first use under the owner's lock.
  mutable std::unordered_map<char32_t, float> others;
};

}  // namespace detail

using detail::FaceData;

namespace {

constexpr float kEstimateEm = 0.5f;  // width of a character when no font file is usable

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Digit advances (em) of fonts Excel files use whose face here is only near them in width:
// the maximum digit width, and so every column width, follows the real font.
struct DigitEm {
  std::string_view name;  // lower case
  float em;
};
constexpr DigitEm kDigitEm[] = {
    {"verdana", 0.6362f},  {"tahoma", 0.5464f},       {"segoe ui", 0.5586f},
    {"aptos", 0.5398f},    {"aptos narrow", 0.4512f}, {"consolas", 0.5498f},
    {"ms sans serif", 0.5562f},
};

// Whether fontconfig's match has the family asked for (any of its family names).
bool HasFamily(FcPattern* match, std::string_view family) {
  const std::string want = LowerAscii(family);
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (name && LowerAscii(reinterpret_cast<const char*>(name)) == want) return true;
  }
  return false;
}

}  // namespace

struct FontMetrics::Impl {
  std::mutex mutex;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::unordered_map<std::string, FaceData*> byName;                  // "name|b|i"
  std::unordered_map<std::string, std::unique_ptr<FaceData>> byFile;  // "file#index"
  std::unordered_map<char32_t, FaceData*> fallback;                   // face for a missing character
  std::vector<FaceData*> fallbackFaces;                               // the faces found so far
  FaceData none;                                                      // no font at all
  FontMetrics* self = nullptr;

  ~Impl() {
    for (auto& [key, face] : byFile) {
      if (face->face && face->ownsFace) FT_Done_Face(face->face);
    }
    if (library) FT_Done_FreeType(library);
    if (config) FcConfigDestroy(config);
  }

  // Em fraction of glyph `gi` of a face.
  static float GlyphEm(const FaceData& f, FT_UInt gi) {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(f.face, gi, FT_LOAD_NO_SCALE, &advance) != 0) return kEstimateEm;
    const int upem = f.face->units_per_EM;
    if (upem <= 0) return kEstimateEm;
    return static_cast<float>(advance) / static_cast<float>(upem);
  }

  // Em fraction of a character in a face, looking in a fallback face when it has no glyph.
  // Lock held (or the face still being built).
  float CharEm(FaceData& f, char32_t c, bool allowFallback) {
    if (IsControl(c)) return 0;
    if (!f.face) return kEstimateEm;
    FT_UInt gi = FT_Get_Char_Index(f.face, c);
    if (gi != 0) return GlyphEm(f, gi);
    if (allowFallback) {
      if (FaceData* other = FallbackFace(c); other && other != &f && other->face) {
        FT_UInt ogi = FT_Get_Char_Index(other->face, c);
        if (ogi != 0) return GlyphEm(*other, ogi);
      }
    }
    return GlyphEm(f, 0);  // the missing-glyph box
  }

  FaceData* OpenFile(const std::string& file, int index, const std::string& family) {
    std::string key = file + "#" + std::to_string(index);
    auto it = byFile.find(key);
    if (it != byFile.end()) return it->second.get();
    auto data = std::make_unique<FaceData>();
    data->owner = self;
    data->file = file;
    data->family = family;
    if (!library || FT_New_Face(library, file.c_str(), index, &data->face) != 0) data->face = nullptr;
    if (!data->face) {
      data->family.clear();
      data->file.clear();
    } else if (data->face->units_per_EM > 0) {
      const float upem = float(data->face->units_per_EM);
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(data->face, FT_SFNT_OS2));
      if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        data->ascentEm = float(os2->usWinAscent) / upem;
        data->descentEm = float(os2->usWinDescent) / upem;
      } else {
        data->ascentEm = float(data->face->ascender) / upem;
        data->descentEm = float(-data->face->descender) / upem;
      }
    }
    data->cells = data->family.find("Mono CJK") != std::string::npos;
    FaceData* raw = data.get();
    byFile.emplace(std::move(key), std::move(data));
    // Latin-1 from the face itself; fallbacks are looked up here too so that the table is
    // final and can be read without the lock.
    for (char32_t c = 0; c < 256; ++c) raw->latin[c] = CharEm(*raw, c, true);
    return raw;
  }

  // Matches a fontconfig pattern and opens the face it names; null when nothing matches, or
  // when `wantFamily` is given and the match is another family (fontconfig's last resort).
  FaceData* Match(FcPattern* pattern, std::string_view wantFamily = {}) {
    if (!config) return nullptr;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    FaceData* face = nullptr;
    if ((wantFamily.empty() || HasFamily(match, wantFamily)) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetString(match, FC_FAMILY, 0, &family);
      face = OpenFile(reinterpret_cast<const char*>(file), index,
                      family ? reinterpret_cast<const char*>(family) : "");
    }
    FcPatternDestroy(match);
    return face;
  }

  FaceData* FallbackFace(char32_t c) {
    auto it = fallback.find(c);
    if (it != fallback.end()) return it->second;
    fallback[c] = nullptr;  // guards against recursion while the face opens
    // A face already found for another character usually has this one too (a CJK face
    // covers thousands): asking fontconfig for each character would cost a match each.
    for (FaceData* known : fallbackFaces) {
      if (known->face && FT_Get_Char_Index(known->face, c) != 0) {
        fallback[c] = known;
        return known;
      }
    }
    FaceData* face = nullptr;
    if (config) {
      FcPattern* p = FcPatternCreate();
      FcCharSet* cs = FcCharSetCreate();
      FcCharSetAddChar(cs, c);
      FcPatternAddCharSet(p, FC_CHARSET, cs);
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
      face = Match(p);
      FcCharSetDestroy(cs);
      FcPatternDestroy(p);
    }
    fallback[c] = face;
    if (face && face->face && std::find(fallbackFaces.begin(), fallbackFaces.end(), face) == fallbackFaces.end()) {
      fallbackFaces.push_back(face);
    }
    return face;
  }

  FaceData* ByName(const std::string& name, bool bold, bool italic) {
    std::string key = LowerAscii(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = byName.find(key);
    if (it != byName.end()) return it->second;
    FaceData* face = nullptr;
    if (config) {
      // The family itself, or else Carlito: narrow, so that an unknown font never makes a
      // value look too wide to show.
      for (const std::string& family : {SubstituteFamily(name), std::string("Carlito")}) {
        FcPattern* p = FcPatternCreate();
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        face = Match(p, family);
        FcPatternDestroy(p);
        if (face && face->face) break;
      }
    }
    if (!face || !face->face) face = &none;
    // The real font's digits where the face here only comes near them: a face of its own
    // (shared file data) so that the others using the file keep theirs.
    const std::string lower = LowerAscii(name);
    for (const DigitEm& d : kDigitEm) {
      if (lower != d.name) continue;
      auto own = std::make_unique<FaceData>(*face);
      own->others.clear();
      own->ownsFace = false;
      own->digitEm = d.em;
      FaceData* raw = own.get();
      byFile.emplace(key + "#digits", std::move(own));
      face = raw;
      break;
    }
    byName.emplace(std::move(key), face);
    return face;
  }
};

FontMetrics::FontMetrics() : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->none.owner = this;
  for (auto& e : impl_->none.latin) e = kEstimateEm;
  for (char32_t c = 0; c < 256; ++c) {
    if (IsControl(c)) impl_->none.latin[c] = 0;
  }
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
  impl_->config = FcInitLoadConfigAndFonts();
}

FontMetrics::~FontMetrics() = default;

FontMetrics& FontMetrics::Default() {
  static FontMetrics instance;
  return instance;
}

Font FontMetrics::Resolve(const FontSpec& spec) {
  double size = spec.sizePt;
  if (!std::isfinite(size) || size <= 0) size = 11;
  if (size > 4096) size = 4096;
  std::string name = Utf16ToUtf8(spec.name);
  if (name.empty()) name = "Calibri";
  Font font;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    font.face_ = impl_->ByName(name, spec.bold, spec.italic);
  }
  font.ppem_ = size * 96.0 / 72.0;
  return font;
}

std::string FontMetrics::SubstituteFamily(std::string_view name) {
  struct Entry {
    std::string_view office;  // lower case, UTF-8
    std::string_view family;
  };
  // Names as workbooks write them, in English and in their own script.
  static constexpr Entry kTable[] = {
      {"calibri", "Carlito"},
      {"calibri light", "Carlito"},
      {"cambria", "Caladea"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      // Nearest in width and not wider, for fonts with no compatible face.
      {"verdana", "DejaVu Sans"},
      {"tahoma", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"arial rounded mt bold", "Liberation Sans"},
      {"aptos", "Carlito"},
      {"aptos narrow", "Liberation Sans Narrow"},
      {"palatino linotype", "Liberation Serif"},
      {"book antiqua", "Liberation Serif"},
      {"georgia", "Liberation Serif"},
      {"consolas", "Noto Sans Mono CJK JP"},
      {"lucida console", "Liberation Mono"},
      {"lucida sans typewriter", "Liberation Mono"},
      // Japanese: fixed half-width Latin (MS Gothic, MS Mincho) or proportional.
      {"ms gothic", "Noto Sans Mono CJK JP"},
      {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
      {"ms mincho", "Noto Sans Mono CJK JP"},
      {"ＭＳ 明朝", "Noto Sans Mono CJK JP"},
      {"ms pgothic", "Noto Sans CJK JP"},
      {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
      {"ms pmincho", "Noto Sans CJK JP"},
      {"ＭＳ Ｐ明朝", "Noto Sans CJK JP"},
      {"ms ui gothic", "Noto Sans CJK JP"},
      {"meiryo", "Noto Sans CJK JP"},
      {"meiryo ui", "Noto Sans CJK JP"},
      {"メイリオ", "Noto Sans CJK JP"},
      {"yu gothic", "Noto Sans CJK JP"},
      {"yu gothic ui", "Noto Sans CJK JP"},
      {"游ゴシック", "Noto Sans CJK JP"},
      {"yu mincho", "Noto Sans CJK JP"},
      {"游明朝", "Noto Sans CJK JP"},
      // Chinese, simplified: SimSun and SimHei have fixed half-width Latin.
      {"simsun", "Noto Sans Mono CJK SC"},
      {"宋体", "Noto Sans Mono CJK SC"},
      {"nsimsun", "Noto Sans Mono CJK SC"},
      {"新宋体", "Noto Sans Mono CJK SC"},
      {"simhei", "Noto Sans Mono CJK SC"},
      {"黑体", "Noto Sans Mono CJK SC"},
      {"microsoft yahei", "Noto Sans CJK SC"},
      {"微软雅黑", "Noto Sans CJK SC"},
      {"dengxian", "Noto Sans CJK SC"},
      {"等线", "Noto Sans CJK SC"},
      // Chinese, traditional: MingLiU fixed, PMingLiU proportional.
      {"mingliu", "Noto Sans Mono CJK TC"},
      {"細明體", "Noto Sans Mono CJK TC"},
      {"pmingliu", "Noto Sans CJK TC"},
      {"新細明體", "Noto Sans CJK TC"},
      {"microsoft jhenghei", "Noto Sans CJK TC"},
      {"微軟正黑體", "Noto Sans CJK TC"},
      // Korean: GulimChe, DotumChe and BatangChe fixed, the others proportional.
      {"malgun gothic", "Noto Sans CJK KR"},
      {"맑은 고딕", "Noto Sans CJK KR"},
      {"gulim", "Noto Sans CJK KR"},
      {"굴림", "Noto Sans CJK KR"},
      {"dotum", "Noto Sans CJK KR"},
      {"돋움", "Noto Sans CJK KR"},
      {"batang", "Noto Sans CJK KR"},
      {"바탕", "Noto Sans CJK KR"},
      {"gulimche", "Noto Sans Mono CJK KR"},
      {"굴림체", "Noto Sans Mono CJK KR"},
      {"dotumche", "Noto Sans Mono CJK KR"},
      {"돋움체", "Noto Sans Mono CJK KR"},
      {"batangche", "Noto Sans Mono CJK KR"},
      {"바탕체", "Noto Sans Mono CJK KR"},
  };

  std::string lower = LowerAscii(name);
  for (const Entry& e : kTable) {
    if (lower == e.office) return std::string(e.family);
  }
  return std::string(name);
}

// Pixels of an advance of `em` at `ppem`.
static double AdvancePx(const FaceData* face, float em, double ppem) {
  if (face && face->cells && em > 0) {
    const double full = std::round(ppem);
    return em > 0.75f ? full : std::ceil(full / 2);
  }
  return std::round(static_cast<double>(em) * ppem);
}

double Font::LatinAdvancePx(char16_t c) const {
  if (c > 0xFF) return 0;
  return (face_ ? face_->latin[c] : kEstimateEm) * ppem_;
}

double Font::CharWidthPx(char32_t c) const {
  if (!face_) return std::round(kEstimateEm * ppem_);
  float em;
  if (c < 256) {
    em = face_->latin[c];
  } else {
    FontMetrics::Impl& impl = *face_->owner->impl_;
    std::lock_guard<std::mutex> lock(impl.mutex);
    auto it = face_->others.find(c);
    if (it != face_->others.end()) {
      em = it->second;
    } else {
      em = impl.CharEm(const_cast<FaceData&>(*face_), c, true);
      face_->others.emplace(c, em);
    }
  }
  return AdvancePx(face_, em, ppem_);
}

double Font::TextWidthPx(std::u16string_view text) const {
  double width = 0;
  for (std::size_t i = 0; i < text.size();) {
    char16_t u = text[i];
    if (u < 256 && face_) {
      width += AdvancePx(face_, face_->latin[u], ppem_);
      ++i;
      continue;
    }
    width += CharWidthPx(NextCodePoint(text, i));
  }
  return width;
}

int Font::MaxDigitWidthPx() const {
  if (face_ && face_->digitEm > 0) return std::max(1, int(std::lround(face_->digitEm * ppem_)));
  double best = 0;
  for (char32_t c = U'0'; c <= U'9'; ++c) best = std::max(best, CharWidthPx(c));
  return std::max(1, static_cast<int>(best));
}

int Font::AscentPx() const {
  const float em = face_ ? face_->ascentEm : 0.9f;
  return std::max(1, int(std::lround(em * ppem_)));
}

int Font::DescentPx() const {
  const float em = face_ ? face_->descentEm : 0.25f;
  return std::max(0, int(std::lround(em * ppem_)));
}

const std::string& Font::family() const {
  static const std::string empty;
  return face_ ? face_->family : empty;
}

const std::string& Font::file() const {
  static const std::string empty;
  return face_ ? face_->file : empty;
}

}  // namespace qg::fonts
