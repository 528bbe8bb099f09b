// The DXF writer: a tag writer with three primitives and one function per section and entity.
//
// Why not dxflib: its R2000 output has no owner handles on entities and blocks, writes every
// BLOCK with flags 0 (an anonymous block needs 1), allocates the OBJECTS section with owner
// handles that do not point back at their dictionaries (the auditor repairs 13 of them in a file
// with one table), and has no IMAGE, IMAGEDEF, custom hatch patterns or $INSUNITS. Writing the
// few sections ourselves was smaller than patching around it; the tests read our files back with
// an independent reader and its auditor.
#include "companion/dxf_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "companion/text.h"

namespace qg::companion {
namespace {

// ----- the tag writer ----------------------------------------------------------------------

// Tags go into a buffer that is handed on in large pieces: to a file, or to a string.
class TagWriter {
 public:
  explicit TagWriter(std::FILE* file) : m_file(file) {}
  explicit TagWriter(std::string* text) : m_text(text) {}
  ~TagWriter() { Flush(); }
  TagWriter(const TagWriter&) = delete;
  TagWriter& operator=(const TagWriter&) = delete;

  void Str(int code, std::string_view value) {
    Code(code);
    Raw(value);
    Put('\n');
  }
  void Int(int code, long long value) {
    Code(code);
    char* p = Room(24);
    p = std::to_chars(p, p + 24, value).ptr;
    *p++ = '\n';
    m_len = std::size_t(p - m_buf.data());
  }
  void Real(int code, double value) {
    Code(code);
    char* p = Room(kRealChars + 1);
    p = FormatReal(p, value);
    *p++ = '\n';
    m_len = std::size_t(p - m_buf.data());
  }
  void Hex(int code, unsigned long h) {
    Code(code);
    char* p = Room(24);
    const int digits = h ? int(std::bit_width(h) + 3) / 4 : 1;
    for (int k = digits - 1; k >= 0; --k) {
      p[k] = "0123456789ABCDEF"[h & 15];
      h >>= 4;
    }
    p += digits;
    *p++ = '\n';
    m_len = std::size_t(p - m_buf.data());
  }
  void Point(int code, Vec2 p, double z = 0) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, z);
  }
  void Raw(std::string_view s) {
    if (s.size() > kBuffer / 2) {
      Flush();
      Emit(s.data(), s.size());
      return;
    }
    std::memcpy(Room(s.size()), s.data(), s.size());
    m_len += s.size();
  }
  void Put(char c) {
    *Room(1) = c;
    ++m_len;
  }

  // Hands the buffer on; false once any write failed.
  bool Flush() {
    if (m_len) Emit(m_buf.data(), m_len);
    m_len = 0;
    return m_ok;
  }

  // The longest text FormatReal writes.
  static constexpr std::size_t kRealChars = 340;  // 309 digits of DBL_MAX, point, ten decimals

  // A real as DXF readers take it: fixed notation with at most ten decimals, trailing zeros
  // dropped but one kept after the point ("0.5", "12.0"); tiny values and -0 as "0.0".
  static char* FormatReal(char* p, double v) {
    if (!std::isfinite(v)) v = 0;
    if (std::fabs(v) < 1e-12) return Copy(p, "0.0");
    const bool negative = v < 0;
    double a = std::fabs(v);
    if (a < 9e15) {
      // Integer and fraction apart: both exact in a double, the fraction's ten digits rounded.
      double ip = double(std::uint64_t(a));  // the integer part, exact below 2^53
      const double frac = a - ip;
      auto digits = std::uint64_t(frac * 1e10 + 0.5);  // round half up; frac >= 0
      if (digits >= 10000000000ull) {
        digits -= 10000000000ull;
        ip += 1;
      }
      const auto whole = std::uint64_t(ip);
      if (whole == 0 && digits == 0) return Copy(p, "0.0");
      if (negative) *p++ = '-';
      p = std::to_chars(p, p + 24, whole).ptr;
      *p++ = '.';
      if (digits == 0) {
        *p++ = '0';
        return p;
      }
      // The ten decimals as two groups of five, then without their trailing zeros. The buffer
      // has room for all ten whatever stays.
      Five(p, std::uint32_t(digits / 100000));
      Five(p + 5, std::uint32_t(digits % 100000));
      int n = 10;
      while (p[n - 1] == '0') --n;
      return p + n;
    }
    // Large values: the exact digits, as for the others, then trimmed.
    char buf[kRealChars];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 10);
    if (r.ec != std::errc()) return Copy(p, "0.0");
    const char* end = r.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') ++end;  // keep one zero after the point
    const std::size_t n = std::size_t(end - buf);
    std::memcpy(p, buf, n);
    return p + n;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;
  static constexpr char kDigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

  // Five decimal digits of x < 100000, leading zeros included.
  static void Five(char* p, std::uint32_t x) {
    p[0] = char('0' + x / 10000);
    x %= 10000;
    std::memcpy(p + 1, kDigitPairs + 2 * (x / 100), 2);
    std::memcpy(p + 3, kDigitPairs + 2 * (x % 100), 2);
  }

  static char* Copy(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }

  void Code(int code) {
    char* p = Room(8);
    if (code >= 0 && code < 10) {
      *p++ = ' ';
      *p++ = ' ';
      *p++ = char('0' + code);
    } else if (code >= 10 && code < 100) {
      *p++ = ' ';
      *p++ = char('0' + code / 10);
      *p++ = char('0' + code % 10);
    } else {
      p = std::to_chars(p, p + 7, code).ptr;
    }
    *p++ = '\n';
    m_len = std::size_t(p - m_buf.data());
  }

  // Room for n more bytes at the end of the buffer.
  char* Room(std::size_t n) {
    if (m_buf.empty()) m_buf.resize(kBuffer);
    if (m_len + n > m_buf.size()) {
      Flush();
      if (n > m_buf.size()) m_buf.resize(n);
    }
    return m_buf.data() + m_len;
  }

  void Emit(const char* data, std::size_t n) {
    if (m_text) {
      m_text->append(data, n);
    } else if (m_file && m_ok) {
      m_ok = std::fwrite(data, 1, n, m_file) == n;
    }
  }

  std::FILE* m_file = nullptr;
  std::string* m_text = nullptr;
  std::vector<char> m_buf;
  std::size_t m_len = 0;
  bool m_ok = true;
};

// The code point at s[i] and its length in bytes, as CodePoints reads it: an invalid sequence
// is U+FFFD of one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t* len) {
  const unsigned char b = s[i];
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  *len = 1;
  if (n == 0 || i + n > s.size()) return 0xFFFD;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = s[i + k];
    if ((t & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (t & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  *len = n;
  return c;
}

// True for a byte that stands for itself in DXF text.
inline bool PlainByte(unsigned char b) { return b >= 0x20 && b < 0x7F && b != '^' && b != '\\'; }

// Calls emit(atom) for each piece of the encoded text that may not be cut: a character, an
// escape, a caret pair.
template <typename F>
void ForEachAtom(std::string_view utf8, F&& emit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char buf[16];
  const auto u = [&](char* p, unsigned v) {
    std::memcpy(p, "\\U+", 3);
    p[3] = kHex[v >> 12 & 15];
    p[4] = kHex[v >> 8 & 15];
    p[5] = kHex[v >> 4 & 15];
    p[6] = kHex[v & 15];
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = utf8[i];
    if (PlainByte(b)) {
      emit(std::string_view(&utf8[i], 1));
      ++i;
      continue;
    }
    std::size_t len = 1;
    const char32_t c = DecodeUtf8(utf8, i, &len);
    if (c == U'\\') {
      // A backslash is itself unless it would begin a \U+ or \M+ escape.
      if (i + 2 < utf8.size() && (utf8[i + 1] == 'U' || utf8[i + 1] == 'M') && utf8[i + 2] == '+')
        emit("\\U+005C");
      else
        emit("\\");
    } else if (c == U'^') {
      emit("^ ");
    } else if (c < 0x20) {
      buf[0] = '^';
      buf[1] = char(c + 64);
      emit(std::string_view(buf, 2));
    } else if (c < 0x7F) {
      buf[0] = char(c);
      emit(std::string_view(buf, 1));
    } else if (c <= 0xFFFF) {
      u(buf, unsigned(c));
      emit(std::string_view(buf, 7));
    } else {
      const char32_t v = c - 0x10000;
      u(buf, unsigned(0xD800 + (v >> 10)));
      u(buf + 7, unsigned(0xDC00 + (v & 0x3FF)));
      emit(std::string_view(buf, 14));
    }
    i += len;
  }
}

// True when the text is written as it is: printable ASCII without ^ and \.
bool AllPlain(std::string_view s) {
  for (char c : s)
    if (!PlainByte(static_cast<unsigned char>(c))) return false;
  return true;
}

// True when the text is written as it is and MTEXT codes may stay: printable ASCII without ^,
// and no backslash that would begin a \U+ or \M+ escape.
bool NoEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (PlainByte(c)) continue;
    if (c != '\\') return false;
    if (i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+') return false;
  }
  return true;
}

}  // namespace

std::string EncodeDxfText(std::string_view utf8) {
  if (AllPlain(utf8)) return std::string(utf8);
  std::string s;
  s.reserve(utf8.size() + 8);
  ForEachAtom(utf8, [&](std::string_view a) { s += a; });
  return s;
}

namespace {

// ----- the document writer -----------------------------------------------------------------

struct ImageRef {
  unsigned long entity, reactor;
  int def;
};

class DocWriter {
 public:
  explicit DocWriter(const Drawing& d) : m_d(d) {}

  void Write(TagWriter& w);

 private:
  unsigned long H() { return m_next++; }
  void Header(TagWriter& w, Vec2 lo, Vec2 hi, unsigned long handseed);
  void Classes(TagWriter& w);
  void Tables(TagWriter& w, Vec2 lo, Vec2 hi);
  void Blocks(TagWriter& w);
  void Entities(TagWriter& w);
  void Objects(TagWriter& w);
  template <typename E>
  void Entity(TagWriter& w, const E& e, unsigned long owner);
  void EntityList(TagWriter& w, const qg::companion::EntityList& list, unsigned long owner);
  void Head(TagWriter& w, const char* type, StyleId style, unsigned long owner);
  // Text in pieces of at most 250 characters, never cutting an escape: all but the last with
  // code `more`, the last with `last`.
  void LongText(TagWriter& w, int more, int last, std::string_view utf8);
  std::size_t EntityHandles(const qg::companion::EntityList& list) const;
  void TableHead(TagWriter& w, const char* name, unsigned long h, int count);
  void Name(TagWriter& w, int code, const std::string& s) { w.Str(code, EncodeDxfText(s)); }

  const Drawing& m_d;
  unsigned long m_next = 1;
  // Structure handles.
  unsigned long hVportT = 0, hLtypeT = 0, hLayerT = 0, hStyleT = 0, hViewT = 0, hUcsT = 0,
                hAppidT = 0, hDimT = 0, hBrT = 0;
  unsigned long hRoot = 0, hGroup = 0, hLayoutD = 0, hMlineD = 0, hMline = 0, hPlotSet = 0,
                hPlotStyle = 0, hPlaceholder = 0, hModelLayout = 0, hPaperLayout = 0,
                hImageDict = 0, hImageVars = 0;
  unsigned long hModelBr = 0, hPaperBr = 0;
  std::vector<Layer> m_layers;
  std::vector<unsigned long> m_blockBr;  // per Drawing::blocks
  std::vector<unsigned long> m_imageDefH;
  std::vector<ImageRef> m_images;
  std::vector<std::string> m_styleHeads;  // by StyleId: the encoded common tags after 330
  std::vector<std::string> m_textStyleTags;  // by text style: its encoded 7 tag
  void TextStyleTag(TagWriter& w, std::uint16_t id) {
    if (id < m_textStyleTags.size())
      w.Raw(m_textStyleTags[id]);
    else
      w.Str(7, "Standard");
  }
  std::string m_chunk;
};

void DocWriter::Head(TagWriter& w, const char* type, StyleId style, unsigned long owner) {
  w.Str(0, type);
  w.Hex(5, H());
  w.Hex(330, owner);
  if (style < m_styleHeads.size()) {
    w.Raw(m_styleHeads[style]);
    return;
  }
  w.Str(100, "AcDbEntity");
  w.Str(8, "0");
}

void DocWriter::LongText(TagWriter& w, int more, int last, std::string_view utf8) {
  if (NoEscapes(utf8)) {
    // Every character is its own one-byte atom: the pieces are plain slices.
    while (utf8.size() > 250) {
      w.Str(more, utf8.substr(0, 250));
      utf8.remove_prefix(250);
    }
    w.Str(last, utf8);
    return;
  }
  // Pieces are cut between atoms; a piece ends when the next atom would pass 250 characters.
  m_chunk.clear();
  ForEachAtom(utf8, [&](std::string_view a) {
    if (m_chunk.size() + a.size() > 250) {
      w.Str(more, m_chunk);
      m_chunk.clear();
    }
    m_chunk += a;
  });
  w.Str(last, m_chunk);
}

template <typename E>
void DocWriter::Entity(TagWriter& w, const E& e, unsigned long owner) {
  using T = E;
  if constexpr (std::is_same_v<T, LineEntity>) {
    Head(w, "LINE", e.style, owner);
    w.Raw("100\nAcDbLine\n");
    w.Real(10, e.a.x);
    w.Real(20, e.a.y);
    w.Raw(" 30\n0.0\n");
    w.Real(11, e.b.x);
    w.Real(21, e.b.y);
    w.Raw(" 31\n0.0\n");
  } else if constexpr (std::is_same_v<T, PolylineEntity>) {
    const auto points = m_d.Points(e.points);
    Head(w, "LWPOLYLINE", e.style, owner);
    w.Raw("100\nAcDbPolyline\n");
    w.Int(90, long(points.size()));
    w.Raw(e.closed ? " 70\n129\n 43\n0.0\n" : " 70\n128\n 43\n0.0\n");
    for (Vec2 p : points) {
      w.Real(10, p.x);
      w.Real(20, p.y);
    }
  } else if constexpr (std::is_same_v<T, HatchEntity>) {
    const HatchPattern* pattern =
        !e.solid && e.pattern < m_d.patterns.size() ? &m_d.patterns[e.pattern] : nullptr;
    const bool solid = e.solid || !pattern;
    const auto loops = m_d.Loops(e.loops);
    Head(w, "HATCH", e.style, owner);
    w.Raw("100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n");
    if (solid) {
      w.Raw("  2\nSOLID\n 70\n1\n 71\n0\n");
    } else {
      Name(w, 2, pattern->name);
      w.Raw(" 70\n0\n 71\n0\n");
    }
    w.Int(91, long(loops.size()));
    for (const PoolRange& loop : loops) {
      const auto points = m_d.Points(loop);
      w.Raw(" 92\n3\n 72\n0\n 73\n1\n");  // external, polyline; no bulges; closed
      w.Int(93, long(points.size()));
      for (Vec2 p : points) {
        w.Real(10, p.x);
        w.Real(20, p.y);
      }
      w.Raw(" 97\n0\n");
    }
    w.Raw(solid ? " 75\n1\n 76\n1\n" : " 75\n1\n 76\n2\n");
    if (!solid) {
      w.Real(52, 0);
      w.Real(41, 1);
      w.Int(77, 0);
      w.Int(78, long(pattern->lines.size()));
      for (const HatchPatternLine& l : pattern->lines) {
        w.Real(53, l.angle);
        w.Real(43, l.origin.x);
        w.Real(44, l.origin.y);
        w.Real(45, l.offset.x);
        w.Real(46, l.offset.y);
        w.Int(79, long(l.dashes.size()));
        for (double d : l.dashes) w.Real(49, d);
      }
    }
    w.Int(98, 0);
  } else if constexpr (std::is_same_v<T, MTextEntity>) {
    Head(w, "MTEXT", e.style, owner);
    w.Raw("100\nAcDbMText\n");
    w.Real(10, e.insert.x);
    w.Real(20, e.insert.y);
    w.Raw(" 30\n0.0\n");
    w.Real(40, e.height);
    w.Real(41, e.width);
    w.Int(71, int(e.attach));
    w.Raw(" 72\n1\n");
    LongText(w, 3, 1, m_d.Text(e.content));
    TextStyleTag(w, e.textStyle);
    if (e.rotation == 0) {
      w.Raw(" 11\n1.0\n 21\n0.0\n 31\n0.0\n");
    } else {
      const double r = e.rotation * M_PI / 180;
      w.Point(11, {std::cos(r), std::sin(r)});
    }
    w.Int(73, e.exactSpacing ? 2 : 1);
    w.Real(44, std::clamp(e.lineSpacing, 0.25, 4.0));
  } else if constexpr (std::is_same_v<T, TextEntity>) {
    Head(w, "TEXT", e.style, owner);
    w.Str(100, "AcDbText");
    w.Point(10, e.insert);
    w.Real(40, e.height);
    w.Str(1, EncodeDxfText(m_d.Text(e.text)));
    w.Real(50, e.rotation);
    TextStyleTag(w, e.textStyle);
    w.Int(72, e.hjust);
    if (e.hjust != 0 || e.vjust != 0) w.Point(11, e.align);
    w.Str(100, "AcDbText");
    w.Int(73, e.vjust);
  } else if constexpr (std::is_same_v<T, EllipseEntity>) {
    Head(w, "ELLIPSE", e.style, owner);
    w.Str(100, "AcDbEllipse");
    w.Point(10, e.center);
    w.Point(11, e.majorAxis);
    w.Real(210, 0);
    w.Real(220, 0);
    w.Real(230, 1);
    w.Real(40, std::clamp(e.ratio, 1e-6, 1.0));
    w.Real(41, e.start);
    w.Real(42, e.end);
  } else if constexpr (std::is_same_v<T, ArcEntity>) {
    Head(w, "ARC", e.style, owner);
    w.Str(100, "AcDbCircle");
    w.Point(10, e.center);
    w.Real(40, e.radius);
    w.Str(100, "AcDbArc");
    w.Real(50, e.startDeg);
    w.Real(51, e.endDeg);
  } else if constexpr (std::is_same_v<T, ImageEntity>) {
    if (e.imageDef < 0 || std::size_t(e.imageDef) >= m_imageDefH.size()) return;
    const unsigned long self = m_next;
    Head(w, "IMAGE", e.style, owner);
    const unsigned long reactor = H();
    m_images.push_back(ImageRef{self, reactor, e.imageDef});
    w.Str(100, "AcDbRasterImage");
    w.Int(90, 0);
    w.Point(10, e.insert);
    w.Point(11, e.u);
    w.Point(12, e.v);
    w.Real(13, e.widthPx);
    w.Real(23, e.heightPx);
    w.Hex(340, m_imageDefH[std::size_t(e.imageDef)]);
    w.Int(70, 7);
    w.Int(280, 0);
    w.Int(281, 50);
    w.Int(282, 50);
    w.Int(283, 0);
    w.Hex(360, reactor);
    w.Int(71, 1);
    w.Int(91, 2);
    w.Real(14, -0.5);
    w.Real(24, -0.5);
    w.Real(14, e.widthPx - 0.5);
    w.Real(24, e.heightPx - 0.5);
  } else if constexpr (std::is_same_v<T, InsertEntity>) {
    Head(w, "INSERT", e.style, owner);
    w.Str(100, "AcDbBlockReference");
    Name(w, 2, e.block);
    w.Point(10, e.at);
    w.Real(41, e.scale);
    w.Real(42, e.scale);
    w.Real(43, e.scale);
    w.Real(50, e.rotation);
  }
}

void DocWriter::EntityList(TagWriter& w, const qg::companion::EntityList& list,
                           unsigned long owner) {
  list.ForEach([&](const auto& e) { Entity(w, e, owner); });
}

std::size_t DocWriter::EntityHandles(const qg::companion::EntityList& list) const {
  // One handle each; an image also one for its reactor, and none when its definition is missing.
  std::size_t n = list.size();
  list.All<ImageEntity>().ForEach([&](const ImageEntity& e) {
    if (e.imageDef < 0 || std::size_t(e.imageDef) >= m_imageDefH.size())
      --n;
    else
      ++n;
  });
  return n;
}

void DocWriter::TableHead(TagWriter& w, const char* name, unsigned long h, int count) {
  w.Str(0, "TABLE");
  w.Str(2, name);
  w.Hex(5, h);
  w.Hex(330, 0);
  w.Str(100, "AcDbSymbolTable");
  w.Int(70, count);
}

void DocWriter::Header(TagWriter& w, Vec2 lo, Vec2 hi, unsigned long handseed) {
  w.Str(0, "SECTION");
  w.Str(2, "HEADER");
  const auto var = [&](const char* n) { w.Str(9, n); };
  var("$ACADVER");
  w.Str(1, "AC1015");
  var("$ACADMAINTVER");
  w.Int(70, 6);
  var("$DWGCODEPAGE");
  w.Str(3, "ANSI_1252");
  var("$INSBASE");
  w.Point(10, {0, 0});
  var("$EXTMIN");
  w.Point(10, lo);
  var("$EXTMAX");
  w.Point(10, hi);
  var("$LIMMIN");
  w.Real(10, lo.x);
  w.Real(20, lo.y);
  var("$LIMMAX");
  w.Real(10, hi.x);
  w.Real(20, hi.y);
  var("$LTSCALE");
  w.Real(40, 1);
  var("$TEXTSTYLE");
  w.Str(7, "Standard");
  var("$CLAYER");
  w.Str(8, "0");
  var("$CELTYPE");
  w.Str(6, "ByLayer");
  var("$CECOLOR");
  w.Int(62, 256);
  var("$CELWEIGHT");
  w.Int(370, -1);
  var("$DIMSTYLE");
  w.Str(2, "Standard");
  var("$LWDISPLAY");
  w.Int(290, 1);
  var("$INSUNITS");
  w.Int(70, m_d.insUnits);
  var("$MEASUREMENT");
  w.Int(70, m_d.insUnits == 1 || m_d.insUnits == 2 ? 0 : 1);
  var("$HANDSEED");
  w.Hex(5, handseed);
  w.Str(0, "ENDSEC");
}

void DocWriter::Classes(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "CLASSES");
  struct Cls {
    const char *dxf, *cpp, *app;
    int flags, entity;
  };
  std::vector<Cls> cls = {{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0},
                          {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 0},
                          {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0}};
  if (!m_d.imageDefs.empty()) {
    cls.push_back({"IMAGE", "AcDbRasterImage", "ISM", 127, 1});
    cls.push_back({"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0});
    cls.push_back({"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0});
    cls.push_back({"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 0});
  }
  for (const Cls& c : cls) {
    w.Str(0, "CLASS");
    w.Str(1, c.dxf);
    w.Str(2, c.cpp);
    w.Str(3, c.app);
    w.Int(90, c.flags);
    w.Int(280, 0);
    w.Int(281, c.entity);
  }
  w.Str(0, "ENDSEC");
}

void DocWriter::Tables(TagWriter& w, Vec2 lo, Vec2 hi) {
  w.Str(0, "SECTION");
  w.Str(2, "TABLES");
  // VPORT: the active view shows the whole drawing.
  TableHead(w, "VPORT", hVportT, 1);
  {
    const Vec2 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    const double height = std::max({(hi.y - lo.y) * 1.1, (hi.x - lo.x) * 1.1 / 1.5, 1e-3});
    w.Str(0, "VPORT");
    w.Hex(5, H());
    w.Hex(330, hVportT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbViewportTableRecord");
    w.Str(2, "*Active");
    w.Int(70, 0);
    w.Real(10, 0);
    w.Real(20, 0);
    w.Real(11, 1);
    w.Real(21, 1);
    w.Real(12, c.x);
    w.Real(22, c.y);
    w.Real(13, 0);
    w.Real(23, 0);
    w.Real(14, 0.5);
    w.Real(24, 0.5);
    w.Real(15, 0.5);
    w.Real(25, 0.5);
    w.Point(16, {0, 0}, 1);
    w.Point(17, {0, 0}, 0);
    w.Real(40, height);
    w.Real(41, 1.5);
    w.Real(42, 50);
    w.Real(43, 0);
    w.Real(44, 0);
    w.Real(50, 0);
    w.Real(51, 0);
    w.Int(71, 0);
    w.Int(72, 1000);
    w.Int(73, 1);
    w.Int(74, 3);
    w.Int(75, 0);
    w.Int(76, 0);
    w.Int(77, 0);
    w.Int(78, 0);
  }
  w.Str(0, "ENDTAB");

  // LTYPE
  TableHead(w, "LTYPE", hLtypeT, int(3 + m_d.linetypes.size()));
  const auto ltype = [&](const std::string& name, const std::string& desc,
                         const std::vector<double>& pattern) {
    w.Str(0, "LTYPE");
    w.Hex(5, H());
    w.Hex(330, hLtypeT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbLinetypeTableRecord");
    Name(w, 2, name);
    w.Int(70, 0);
    Name(w, 3, desc);
    w.Int(72, 65);
    w.Int(73, long(pattern.size()));
    double total = 0;
    for (double v : pattern) total += std::fabs(v);
    w.Real(40, total);
    for (double v : pattern) {
      w.Real(49, v);
      w.Int(74, 0);
    }
  };
  ltype("ByBlock", "", {});
  ltype("ByLayer", "", {});
  ltype("Continuous", "Solid line", {});
  for (const Linetype& l : m_d.linetypes) ltype(l.name, l.description, l.pattern);
  w.Str(0, "ENDTAB");

  // LAYER
  TableHead(w, "LAYER", hLayerT, int(m_layers.size()));
  for (const Layer& l : m_layers) {
    w.Str(0, "LAYER");
    w.Hex(5, H());
    w.Hex(330, hLayerT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbLayerTableRecord");
    Name(w, 2, l.name);
    w.Int(70, 0);
    w.Int(62, std::clamp(l.color, 1, 255));
    w.Str(6, "Continuous");
    w.Int(370, -3);
    w.Hex(390, hPlaceholder);
  }
  w.Str(0, "ENDTAB");

  // STYLE
  TableHead(w, "STYLE", hStyleT, 1);
  w.Str(0, "STYLE");
  w.Hex(5, H());
  w.Hex(330, hStyleT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbTextStyleTableRecord");
  w.Str(2, "Standard");
  w.Int(70, 0);
  w.Real(40, 0);
  w.Real(41, 1);
  w.Real(50, 0);
  w.Int(71, 0);
  w.Real(42, 2.5);
  w.Str(3, "txt");
  w.Str(4, "");
  w.Str(0, "ENDTAB");

  TableHead(w, "VIEW", hViewT, 0);
  w.Str(0, "ENDTAB");
  TableHead(w, "UCS", hUcsT, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "APPID", hAppidT, 1);
  w.Str(0, "APPID");
  w.Hex(5, H());
  w.Hex(330, hAppidT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbRegAppTableRecord");
  w.Str(2, "ACAD");
  w.Int(70, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "DIMSTYLE", hDimT, 1);
  w.Str(100, "AcDbDimStyleTable");
  w.Str(0, "DIMSTYLE");
  w.Hex(105, H());
  w.Hex(330, hDimT);
  w.Str(100, "AcDbSymbolTableRecord");
  w.Str(100, "AcDbDimStyleTableRecord");
  w.Str(2, "Standard");
  w.Int(70, 0);
  w.Str(0, "ENDTAB");

  TableHead(w, "BLOCK_RECORD", hBrT, int(2 + m_d.blocks.size()));
  const auto br = [&](unsigned long h, const std::string& name, unsigned long layout) {
    w.Str(0, "BLOCK_RECORD");
    w.Hex(5, h);
    w.Hex(330, hBrT);
    w.Str(100, "AcDbSymbolTableRecord");
    w.Str(100, "AcDbBlockTableRecord");
    Name(w, 2, name);
    w.Hex(340, layout);
  };
  br(hModelBr, "*Model_Space", hModelLayout);
  br(hPaperBr, "*Paper_Space", hPaperLayout);
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) br(m_blockBr[i], m_d.blocks[i].name, 0);
  w.Str(0, "ENDTAB");
  w.Str(0, "ENDSEC");
}

void DocWriter::Blocks(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "BLOCKS");
  const auto block = [&](unsigned long br, const std::string& name, int flags, Vec2 base,
                         const qg::companion::EntityList* ents, bool paper) {
    w.Str(0, "BLOCK");
    w.Hex(5, H());
    w.Hex(330, br);
    w.Str(100, "AcDbEntity");
    if (paper) w.Int(67, 1);
    w.Str(8, "0");
    w.Str(100, "AcDbBlockBegin");
    Name(w, 2, name);
    w.Int(70, flags);
    w.Point(10, base);
    Name(w, 3, name);
    w.Str(1, "");
    if (ents) EntityList(w, *ents, br);
    w.Str(0, "ENDBLK");
    w.Hex(5, H());
    w.Hex(330, br);
    w.Str(100, "AcDbEntity");
    if (paper) w.Int(67, 1);
    w.Str(8, "0");
    w.Str(100, "AcDbBlockEnd");
  };
  block(hModelBr, "*Model_Space", 0, {0, 0}, nullptr, false);
  block(hPaperBr, "*Paper_Space", 0, {0, 0}, nullptr, true);
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) {
    const Block& b = m_d.blocks[i];
    const bool anonymous = !b.name.empty() && b.name[0] == '*';
    block(m_blockBr[i], b.name, anonymous ? 1 : 0, b.base, &b.entities, false);
  }
  w.Str(0, "ENDSEC");
}

void DocWriter::Entities(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "ENTITIES");
  EntityList(w, m_d.modelSpace, hModelBr);
  w.Str(0, "ENDSEC");
}

void DocWriter::Objects(TagWriter& w) {
  w.Str(0, "SECTION");
  w.Str(2, "OBJECTS");
  const auto dict = [&](unsigned long h, unsigned long owner,
                        const std::vector<std::pair<std::string, unsigned long>>& entries) {
    w.Str(0, "DICTIONARY");
    w.Hex(5, h);
    w.Hex(330, owner);
    w.Str(100, "AcDbDictionary");
    w.Int(281, 1);
    for (const auto& [name, target] : entries) {
      Name(w, 3, name);
      w.Hex(350, target);
    }
  };
  std::vector<std::pair<std::string, unsigned long>> root = {{"ACAD_GROUP", hGroup}};
  if (hImageDict) {
    root.push_back({"ACAD_IMAGE_DICT", hImageDict});
    root.push_back({"ACAD_IMAGE_VARS", hImageVars});
  }
  root.push_back({"ACAD_LAYOUT", hLayoutD});
  root.push_back({"ACAD_MLINESTYLE", hMlineD});
  root.push_back({"ACAD_PLOTSETTINGS", hPlotSet});
  root.push_back({"ACAD_PLOTSTYLENAME", hPlotStyle});
  dict(hRoot, 0, root);
  dict(hGroup, hRoot, {});
  dict(hLayoutD, hRoot, {{"Layout1", hPaperLayout}, {"Model", hModelLayout}});
  dict(hMlineD, hRoot, {{"Standard", hMline}});
  dict(hPlotSet, hRoot, {});

  w.Str(0, "ACDBDICTIONARYWDFLT");
  w.Hex(5, hPlotStyle);
  w.Hex(330, hRoot);
  w.Str(100, "AcDbDictionary");
  w.Int(281, 1);
  w.Str(3, "Normal");
  w.Hex(350, hPlaceholder);
  w.Str(100, "AcDbDictionaryWithDefault");
  w.Hex(340, hPlaceholder);
  w.Str(0, "ACDBPLACEHOLDER");
  w.Hex(5, hPlaceholder);
  w.Hex(330, hPlotStyle);

  w.Str(0, "MLINESTYLE");
  w.Hex(5, hMline);
  w.Hex(330, hMlineD);
  w.Str(100, "AcDbMlineStyle");
  w.Str(2, "Standard");
  w.Int(70, 0);
  w.Str(3, "");
  w.Int(62, 256);
  w.Real(51, 90);
  w.Real(52, 90);
  w.Int(71, 2);
  w.Real(49, 0.5);
  w.Int(62, 256);
  w.Str(6, "BYLAYER");
  w.Real(49, -0.5);
  w.Int(62, 256);
  w.Str(6, "BYLAYER");

  const Vec2 lo{0, 0};
  const auto layout = [&](unsigned long h, const char* name, int tab, unsigned long br, bool model) {
    w.Str(0, "LAYOUT");
    w.Hex(5, h);
    w.Hex(330, hLayoutD);
    w.Str(100, "AcDbPlotSettings");
    w.Str(1, "");
    w.Str(2, "none_device");
    w.Str(4, "ISO_A4_(210.00_x_297.00_MM)");
    w.Str(6, "");
    w.Real(40, 7.5);
    w.Real(41, 20);
    w.Real(42, 7.5);
    w.Real(43, 20);
    w.Real(44, 210);
    w.Real(45, 297);
    w.Real(46, 0);
    w.Real(47, 0);
    w.Real(48, 0);
    w.Real(49, 0);
    w.Real(140, 0);
    w.Real(141, 0);
    w.Real(142, 1);
    w.Real(143, 1);
    w.Int(70, model ? 1024 : 0);
    w.Int(72, 1);
    w.Int(73, 0);
    w.Int(74, 5);
    w.Str(7, "");
    w.Int(75, 16);
    w.Real(147, 1);
    w.Real(148, 0);
    w.Real(149, 0);
    w.Str(100, "AcDbLayout");
    w.Str(1, name);
    w.Int(70, 1);
    w.Int(71, tab);
    w.Real(10, lo.x);
    w.Real(20, lo.y);
    w.Real(11, 420);
    w.Real(21, 297);
    w.Point(12, {0, 0});
    w.Point(14, {1e20, 1e20}, 1e20);
    w.Point(15, {-1e20, -1e20}, -1e20);
    w.Real(146, 0);
    w.Point(13, {0, 0});
    w.Point(16, {1, 0});
    w.Point(17, {0, 1});
    w.Int(76, 0);
    w.Hex(330, br);
  };
  layout(hModelLayout, "Model", 0, hModelBr, true);
  layout(hPaperLayout, "Layout1", 1, hPaperBr, false);

  if (hImageDict) {
    // Image definitions: one dictionary entry each, named after the file, made unique.
    std::vector<std::pair<std::string, unsigned long>> entries;
    std::set<std::string> used;
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) {
      std::string base = std::filesystem::path(m_d.imageDefs[i].path).stem().string();
      if (base.empty()) base = "image";
      std::string name = base;
      for (int k = 2; used.count(name); ++k) name = base + "_" + std::to_string(k);
      used.insert(name);
      entries.push_back({name, m_imageDefH[i]});
    }
    dict(hImageDict, hRoot, entries);
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) {
      const ImageDef& def = m_d.imageDefs[i];
      w.Str(0, "IMAGEDEF");
      w.Hex(5, m_imageDefH[i]);
      w.Str(102, "{ACAD_REACTORS");
      w.Hex(330, hImageDict);
      for (const ImageRef& r : m_images)
        if (r.def == int(i)) w.Hex(330, r.reactor);
      w.Str(102, "}");
      w.Hex(330, hImageDict);
      w.Str(100, "AcDbRasterImageDef");
      w.Int(90, 0);
      w.Str(1, EncodeDxfText(def.path));
      w.Real(10, def.widthPx);
      w.Real(20, def.heightPx);
      w.Real(11, 1);
      w.Real(21, 1);
      w.Int(280, 1);
      w.Int(281, 0);
    }
    for (const ImageRef& r : m_images) {
      w.Str(0, "IMAGEDEF_REACTOR");
      w.Hex(5, r.reactor);
      w.Hex(330, r.entity);
      w.Str(100, "AcDbRasterImageDefReactor");
      w.Int(90, 2);
      w.Hex(330, r.entity);
    }
    w.Str(0, "RASTERVARIABLES");
    w.Hex(5, hImageVars);
    w.Hex(330, hRoot);
    w.Str(100, "AcDbRasterVariables");
    w.Int(90, 0);
    w.Int(70, 0);
    w.Int(71, 1);
    w.Int(72, 0);
  }
  w.Str(0, "ENDSEC");
}

void DocWriter::Write(TagWriter& w) {
  // Layers: the drawing's, then any a style names that is missing.
  m_layers = m_d.layers;
  const auto has = [&](const std::string& n) {
    for (const Layer& l : m_layers)
      if (l.name == n) return true;
    return false;
  };
  if (!has("0")) m_layers.insert(m_layers.begin(), Layer{"0", 7});
  for (const EntityStyle& s : m_d.styles) {
    const std::string n = s.layer.empty() ? "0" : s.layer;
    if (!has(n)) m_layers.push_back(Layer{n, 7});
  }

  // The tags every entity of a style starts with after its handles, encoded once per style.
  {
    std::string text;
    TagWriter t(&text);
    for (const EntityStyle& st : m_d.styles) {
      text.clear();
      t.Str(100, "AcDbEntity");
      Name(t, 8, st.layer.empty() ? std::string("0") : st.layer);
      if (!st.linetype.empty()) Name(t, 6, st.linetype);
      if (st.color != 256) t.Int(62, std::clamp(st.color, 0, 256));
      if (st.lineweight != -1) t.Int(370, st.lineweight);
      if (st.linetypeScale != 1) t.Real(48, st.linetypeScale);
      t.Flush();
      m_styleHeads.push_back(text);
    }
    for (const std::string& name : m_d.textStyles) {
      text.clear();
      Name(t, 7, name);
      t.Flush();
      m_textStyleTags.push_back(text);
    }
  }

  for (unsigned long* h : {&hVportT, &hLtypeT, &hLayerT, &hStyleT, &hViewT, &hUcsT, &hAppidT,
                           &hDimT, &hBrT, &hRoot, &hGroup, &hLayoutD, &hMlineD, &hMline,
                           &hPlotSet, &hPlotStyle, &hPlaceholder, &hModelLayout, &hPaperLayout,
                           &hModelBr, &hPaperBr})
    *h = H();
  for (std::size_t i = 0; i < m_d.blocks.size(); ++i) m_blockBr.push_back(H());
  if (!m_d.imageDefs.empty()) {
    hImageDict = H();
    hImageVars = H();
    for (std::size_t i = 0; i < m_d.imageDefs.size(); ++i) m_imageDefH.push_back(H());
  }

  // The header comes first and names the next free handle, so the handles the sections will
  // take are counted beforehand: the table records, two per block, and those of the entities.
  std::size_t handles = 1 + (3 + m_d.linetypes.size()) + m_layers.size() + 3;
  handles += 2 * (2 + m_d.blocks.size());
  for (const Block& b : m_d.blocks) handles += EntityHandles(b.entities);
  handles += EntityHandles(m_d.modelSpace);
  const unsigned long seed = m_next + handles;

  Vec2 lo{0, 0}, hi{1, 1};
  DrawingExtents(m_d, &lo, &hi);

  for (const std::string& note : m_d.notes) w.Str(999, EncodeDxfText(note));
  Header(w, lo, hi, seed);
  Classes(w);
  Tables(w, lo, hi);
  Blocks(w);
  Entities(w);
  Objects(w);
  w.Str(0, "EOF");
  assert(m_next == seed);
}

}  // namespace

std::string DxfText(const Drawing& drawing) {
  std::string text;
  {
    TagWriter w(&text);
    DocWriter(drawing).Write(w);
  }
  return text;
}

bool WriteDxf(const Drawing& drawing, const std::string& path, std::string* error) {
  const std::string temp = path + ".part" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  // The writer hands the file a megabyte at a time; stdio need not buffer again.
  std::setvbuf(f, nullptr, _IONBF, 0);
  bool ok;
  {
    TagWriter w(f);
    DocWriter(drawing).Write(w);
    ok = w.Flush();
  }
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    if (error) *error = "cannot write " + temp + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace qg::companion
