// The DXF writer's lowest layer: the tag writer and the encoding of text values.
//
// TagWriter has three primitives (a string, an integer, a real tag) and a few helpers over them;
// its numbers are formatted in place, without the locale. A collecting TagWriter keeps the tags
// for tests. Text values are cut into atoms (a
// character, an escape, a caret pair) by ForEachAtom, which EncodeDxfText and the long texts of
// MTEXT share. Internal to the writer (dxf_writer.cpp, dxf_entities.cpp).
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"
#include "companion/drawing.h"
#include "platform/win/output_file.h"

namespace qg::companion::dxf {

// ----- the tag writer ----------------------------------------------------------------------

// One tag as a collecting writer keeps it: the group code and the value as the file holds it.
struct Tag {
  int code = 0;
  std::string value;
  bool operator==(const Tag&) const = default;
};

// Writes tags through three primitives: a string, an integer and a real tag; everything else
// (handles, points) is a helper over them. Tags go into a buffer that is handed on in large
// pieces to an output file or a string, or, for tests, are collected one by one as Tags.
class TagWriter {
 public:
  explicit TagWriter(qg_win::OutputFile* file) : m_file(file) {}
  explicit TagWriter(std::string* text) : m_text(text) {}
  // The collecting writer: each tag becomes one Tag with its value formatted as in a file.
  explicit TagWriter(std::vector<Tag>* tags) : m_tags(tags) {}
  ~TagWriter() { Flush(); }
  TagWriter(const TagWriter&) = delete;
  TagWriter& operator=(const TagWriter&) = delete;

  void Str(int code, std::string_view value) {
    if (m_tags) [[unlikely]] {
      m_tags->push_back(Tag{code, std::string(value)});
      return;
    }
    if (value.size() > kBuffer / 4) {
      // A long value goes on whole rather than through the buffer.
      m_cur = PutCode(Room(kCodeChars), code);
      Flush();
      Emit(value.data(), value.size());
      *Room(1) = '\n';
      ++m_cur;
      return;
    }
    char* p = PutCode(Room(kCodeChars + value.size() + 1), code);
    p = Copy(p, value);
    *p++ = '\n';
    m_cur = p;
  }
  void Int(int code, long long value) {
    if (m_tags) [[unlikely]] {
      char buf[24];
      m_tags->push_back(Tag{code, std::string(buf, std::to_chars(buf, buf + 24, value).ptr)});
      return;
    }
    char* p = PutCode(Room(kCodeChars + 24), code);
    p = std::to_chars(p, p + 24, value).ptr;
    *p++ = '\n';
    m_cur = p;
  }
  void Real(int code, double value) {
    if (m_tags) [[unlikely]] {
      char buf[kRealChars];
      m_tags->push_back(Tag{code, std::string(buf, FormatReal(buf, value))});
      return;
    }
    char* p = PutCode(Room(kCodeChars + kRealChars + 1), code);
    p = FormatReal(p, value);
    *p++ = '\n';
    m_cur = p;
  }

  // A handle: a string tag of upper-case hexadecimal digits.
  void Hex(int code, unsigned long h) {
    char buf[24];
    const int digits = h ? int(std::bit_width(h) + 3) / 4 : 1;
    for (int k = digits - 1; k >= 0; --k) {
      buf[k] = "0123456789ABCDEF"[h & 15];
      h >>= 4;
    }
    Str(code, std::string_view(buf, std::size_t(digits)));
  }
  // A point: reals with codes code, code + 10, code + 20.
  void Point(int code, Vec2 p, double z = 0) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, z);
  }

  // Hands the buffer on; false once any write failed.
  bool Flush() {
    if (m_cur != m_begin) Emit(m_begin, std::size_t(m_cur - m_begin));
    m_cur = m_begin;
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
  static constexpr std::size_t kCodeChars = 8;  // a group code and its line end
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

  // A group code as DXF writes it, right-aligned in three columns, and its line end.
  static char* PutCode(char* p, int code) {
    if (code >= 0 && code < 10) {
      std::memcpy(p, "   \n", 4);
      p[2] = char('0' + code);
      return p + 4;
    }
    if (code >= 10 && code < 100) {
      p[0] = ' ';
      p[1] = char('0' + code / 10);
      p[2] = char('0' + code % 10);
      p[3] = '\n';
      return p + 4;
    }
    p = std::to_chars(p, p + 7, code).ptr;
    *p++ = '\n';
    return p;
  }

  // Room for n more bytes at the end of the buffer.
  char* Room(std::size_t n) {
    if (std::size_t(m_end - m_cur) < n) [[unlikely]]
      MakeRoom(n);
    return m_cur;
  }
  void MakeRoom(std::size_t n) {
    if (m_cur != m_begin) Flush();
    if (m_buf.size() < std::max(n, kBuffer)) m_buf.resize(std::max(n, kBuffer));
    m_begin = m_cur = m_buf.data();
    m_end = m_begin + m_buf.size();
  }

  void Emit(const char* data, std::size_t n) {
    if (m_text) {
      m_text->append(data, n);
    } else if (m_file && m_ok) {
      m_ok = m_file->Write(data, n);
    }
  }

  qg_win::OutputFile* m_file = nullptr;
  std::string* m_text = nullptr;
  std::vector<Tag>* m_tags = nullptr;
  std::vector<char> m_buf;
  char* m_begin = nullptr;  // m_buf's bytes, once it has any
  char* m_cur = nullptr;
  char* m_end = nullptr;
  bool m_ok = true;
};

// True for a byte that stands for itself in DXF text.
inline bool PlainByte(unsigned char b) { return b >= 0x20 && b < 0x7F && b != '^' && b != '\\'; }

// Calls emit(atom) for each piece of the encoded text that may not be cut: a character, an
// escape, a caret pair. With `unicode` (DXF 2007 and later, UTF-8 files) characters beyond ASCII
// are themselves, else each is a \U+XXXX escape (beyond U+FFFF the escapes of its two UTF-16
// units), and a backslash that would begin such an escape is one itself.
template <typename F>
inline void ForEachAtom(std::string_view utf8, bool unicode, F&& emit) {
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
      if (!unicode && i + 2 < utf8.size() && (utf8[i + 1] == 'U' || utf8[i + 1] == 'M') &&
          utf8[i + 2] == '+')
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
    } else if (unicode && c > 0x7F) {
      if (c == 0xFFFD && len == 1)
        emit("\xEF\xBF\xBD");  // an invalid byte
      else
        emit(utf8.substr(i, len));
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
inline bool AllPlain(std::string_view s) {
  for (char c : s)
    if (!PlainByte(static_cast<unsigned char>(c))) return false;
  return true;
}

// True when the text is written as it is and MTEXT codes may stay: printable ASCII without ^,
// and no backslash that would begin a \U+ or \M+ escape.
inline bool NoEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (PlainByte(c)) continue;
    if (c != '\\') return false;
    if (i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+') return false;
  }
  return true;
}

}  // namespace qg::companion::dxf
