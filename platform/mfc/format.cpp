// The printf-style formatter behind CString::Format (see format.h for the directives).
#include "platform/mfc/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/mfc/cstring.h"
#include "base/utf.h"

namespace mfc {

FormatArg MakeFormatArg(const CString& s) {
  FormatArg a;
  a.kind = FormatArg::Kind::WideString;
  a.ws = s.GetString();
  a.length = static_cast<std::size_t>(s.GetLength());
  return a;
}

namespace {

struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // -1: not given
  int lengthBits = 32;
  bool narrow = false;  // h / hh on strings and characters
  bool wide = false;    // l / w on strings and characters
  char conv = 0;
};

void AppendAscii(std::u16string& out, std::string_view s) {
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// Pads body (already carrying its sign/prefix in prefix) to the width of the dir.
void Emit(std::u16string& out, const Directive& dir, std::u16string_view prefix, std::u16string_view body,
          bool zeroPadAllowed) {
  const std::size_t len = prefix.size() + body.size();
  const std::size_t width = dir.width > 0 ? static_cast<std::size_t>(dir.width) : 0;
  const std::size_t pad = width > len ? width - len : 0;
  if (dir.left) {
    out.append(prefix);
    out.append(body);
    out.append(pad, u' ');
  } else if (dir.zero && zeroPadAllowed) {
    out.append(prefix);
    out.append(pad, u'0');
    out.append(body);
  } else {
    out.append(pad, u' ');
    out.append(prefix);
    out.append(body);
  }
}

std::uint64_t Mask(int bits) { return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1; }

// The integer value of an argument seen as the directive's type: a value that fits the
// directive's width (signed or unsigned) is reinterpreted at that width, as the C library would
// read it; a wider value is kept whole rather than cut.
void IntegerOf(const FormatArg& a, const Directive& dir, bool isSigned, std::uint64_t& magnitude, bool& negative) {
  int bits = std::min(dir.lengthBits, 64);
  std::uint64_t raw;
  bool fits;
  if (a.kind == FormatArg::Kind::Signed) {
    raw = static_cast<std::uint64_t>(a.i);
    const std::int64_t lo = bits >= 64 ? INT64_MIN : -(std::int64_t{1} << (bits - 1));
    const std::int64_t hi = bits >= 64 ? INT64_MAX : static_cast<std::int64_t>(Mask(bits));
    fits = a.i >= lo && a.i <= hi;
  } else if (a.kind == FormatArg::Kind::Unsigned) {
    raw = a.u;
    fits = a.u <= Mask(bits);
  } else {  // pointer
    raw = reinterpret_cast<std::uintptr_t>(a.p);
    fits = raw <= Mask(bits);
  }
  if (fits && bits < 64) {
    raw &= Mask(bits);
    if (isSigned && (raw >> (bits - 1)) & 1) {
      negative = true;
      magnitude = (Mask(bits) - raw) + 1;
      return;
    }
    negative = false;
    magnitude = raw;
    return;
  }
  if (isSigned && a.kind == FormatArg::Kind::Signed && a.i < 0) {
    negative = true;
    magnitude = static_cast<std::uint64_t>(0) - raw;
    return;
  }
  negative = false;
  magnitude = raw;
}

void FormatInteger(std::u16string& out, const Directive& dir, const FormatArg& a) {
  const char conv = dir.conv;
  const bool isSigned = conv == 'd' || conv == 'i';
  std::uint64_t magnitude = 0;
  bool negative = false;
  IntegerOf(a, dir, isSigned, magnitude, negative);

  const int base = (conv == 'x' || conv == 'X') ? 16 : conv == 'o' ? 8 : 10;
  char digits[80];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude, base);
  std::string body(digits, end);
  if (conv == 'X') std::transform(body.begin(), body.end(), body.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
  if (dir.precision >= 0) {
    if (dir.precision == 0 && magnitude == 0) body.clear();
    if (body.size() < static_cast<std::size_t>(dir.precision)) body.insert(0, dir.precision - body.size(), '0');
  }
  std::string prefix;
  if (isSigned) {
    if (negative) prefix = "-";
    else if (dir.plus) prefix = "+";
    else if (dir.space) prefix = " ";
  }
  if (dir.alt && magnitude != 0) {
    if (conv == 'x') prefix += "0x";
    else if (conv == 'X') prefix += "0X";
    else if (conv == 'o' && (body.empty() || body[0] != '0')) body.insert(0, "0");
  }
  std::u16string p16, b16;
  AppendAscii(p16, prefix);
  AppendAscii(b16, body);
  Emit(out, dir, p16, b16, dir.precision < 0);
}

void FormatDouble(std::u16string& out, const Directive& dir, double v) {
  const char conv = dir.conv;
  const bool upper = conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A';
  const char lower = static_cast<char>(upper ? conv + 32 : conv);
  std::string prefix;
  if (std::signbit(v)) prefix = "-";
  else if (dir.plus) prefix = "+";
  else if (dir.space) prefix = " ";
  const double x = std::fabs(v);

  std::string body;
  if (std::isinf(x) || std::isnan(x)) {
    body = std::isinf(x) ? "inf" : "nan";
  } else {
    int prec = dir.precision < 0 ? 6 : std::min(dir.precision, 350);
    char buf[1024];
    std::to_chars_result r{};
    switch (lower) {
      case 'f':
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, prec);
        body.assign(buf, r.ptr);
        if (dir.alt && prec == 0) body += '.';
        break;
      case 'e':
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, prec);
        body.assign(buf, r.ptr);
        if (dir.alt && prec == 0) body.insert(body.find('e'), ".");
        break;
      case 'a':
        if (dir.precision < 0) r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex);
        else r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex, prec);
        body = "0x" + std::string(buf, r.ptr);
        if (dir.alt && body.find('.') == std::string::npos) body.insert(body.find('p'), ".");
        break;
      default: {  // 'g'
        const int p = prec == 0 ? 1 : prec;
        if (!dir.alt) {
          r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, p);
          body.assign(buf, r.ptr);
        } else {
          // Alternate form: the %e / %f choice of %g, keeping trailing zeros and the point.
          r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, p - 1);
          std::string sci(buf, r.ptr);
          const int exponent = std::atoi(sci.c_str() + sci.find('e') + 1);
          if (exponent < p && exponent >= -4) {
            r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, p - 1 - exponent);
            body.assign(buf, r.ptr);
          } else {
            body = sci;
          }
          if (body.find('.') == std::string::npos) {
            const auto e = body.find('e');
            body.insert(e == std::string::npos ? body.size() : e, ".");
          }
        }
        break;
      }
    }
  }
  if (upper) std::transform(body.begin(), body.end(), body.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  std::u16string p16, b16;
  AppendAscii(p16, prefix);
  AppendAscii(b16, body);
  Emit(out, dir, p16, b16, std::isfinite(v));
}

void FormatString(std::u16string& out, const Directive& dir, const FormatArg& a, bool wantWide) {
  std::u16string text;
  if (a.kind == FormatArg::Kind::WideString) {
    if (a.ws == nullptr) text = u"(null)";
    else if (a.length != FormatArg::npos) text.assign(a.ws, a.length);
    else text.assign(a.ws);
  } else if (a.kind == FormatArg::Kind::NarrowString) {
    if (a.ns == nullptr) text = u"(null)";
    else if (a.length != FormatArg::npos) text = Utf8ToUtf16(std::string_view(a.ns, a.length));
    else text = Utf8ToUtf16(a.ns);
  } else if (a.kind == FormatArg::Kind::Pointer && a.p == nullptr) {
    text = u"(null)";
  } else {
    text = u"(?)";  // not a string: never read memory the caller did not mean as text
  }
  (void)wantWide;  // both widths are accepted; the argument's own type decides the decoding
  if (dir.precision >= 0 && text.size() > static_cast<std::size_t>(dir.precision)) text.resize(dir.precision);
  Emit(out, dir, u"", text, false);
}

void FormatChar(std::u16string& out, const Directive& dir, const FormatArg& a) {
  std::u16string text;
  if (a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned) {
    std::uint64_t c = a.kind == FormatArg::Kind::Signed ? static_cast<std::uint64_t>(a.i) : a.u;
    if (dir.conv == 'C' || dir.narrow) c &= 0xFF;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      AppendCodePoint(text, static_cast<char32_t>(c));
    } else {
      text += static_cast<char16_t>(c & 0xFFFF);
    }
  } else {
    text = u"(?)";
  }
  Emit(out, dir, u"", text, false);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void FormatAppend(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args) {
  std::size_t next = 0;
  auto takeInt = [&](int& value) {
    if (next >= args.size()) return false;
    const FormatArg& a = args[next++];
    if (a.kind == FormatArg::Kind::Signed) value = static_cast<int>(std::clamp<std::int64_t>(a.i, -100000, 100000));
    else if (a.kind == FormatArg::Kind::Unsigned) value = static_cast<int>(std::min<std::uint64_t>(a.u, 100000));
    else value = 0;
    return true;
  };

  std::size_t i = 0;
  while (i < format.size()) {
    const char16_t c = format[i];
    if (c != u'%') {
      const std::size_t pct = format.find(u'%', i);
      const std::size_t stop = pct == std::u16string_view::npos ? format.size() : pct;
      out.append(format.substr(i, stop - i));
      i = stop;
      continue;
    }
    const std::size_t start = i++;
    Directive dir;
    for (; i < format.size(); ++i) {
      const char16_t f = format[i];
      if (f == u'-') dir.left = true;
      else if (f == u'+') dir.plus = true;
      else if (f == u' ') dir.space = true;
      else if (f == u'0') dir.zero = true;
      else if (f == u'#') dir.alt = true;
      else break;
    }
    bool missing = false;
    if (i < format.size() && format[i] == u'*') {
      ++i;
      if (!takeInt(dir.width)) missing = true;
      if (dir.width < 0) {
        dir.left = true;
        dir.width = -dir.width;
      }
    } else {
      while (i < format.size() && IsDigit(format[i])) {
        dir.width = std::min(dir.width * 10 + (format[i] - u'0'), 100000);
        ++i;
      }
    }
    if (i < format.size() && format[i] == u'.') {
      ++i;
      dir.precision = 0;
      if (i < format.size() && format[i] == u'*') {
        ++i;
        if (!takeInt(dir.precision)) missing = true;
        if (dir.precision < 0) dir.precision = -1;
      } else {
        while (i < format.size() && IsDigit(format[i])) {
          dir.precision = std::min(dir.precision * 10 + (format[i] - u'0'), 100000);
          ++i;
        }
      }
    }
    // Length modifiers.
    auto at = [&](std::u16string_view s) { return format.substr(i, s.size()) == s; };
    if (at(u"I64")) { dir.lengthBits = 64; i += 3; }
    else if (at(u"I32")) { dir.lengthBits = 32; i += 3; }
    else if (at(u"ll")) { dir.lengthBits = 64; i += 2; }
    else if (at(u"hh")) { dir.lengthBits = 8; dir.narrow = true; i += 2; }
    else if (i < format.size()) {
      switch (format[i]) {
        case u'h': dir.lengthBits = 16; dir.narrow = true; ++i; break;
        case u'l': dir.wide = true; ++i; break;  // long is 32 bits here, as on Windows
        case u'w': dir.wide = true; ++i; break;
        case u'L': case u'q': case u'j': dir.lengthBits = 64; ++i; break;
        case u'z': case u't': case u'I': dir.lengthBits = 64; ++i; break;
        default: break;
      }
    }
    if (i >= format.size()) {  // a directive cut short: keep its text
      out.append(format.substr(start));
      break;
    }
    const char16_t conv = format[i++];
    if (conv == u'%') {
      out += u'%';
      continue;
    }
    dir.conv = conv < 0x80 ? static_cast<char>(conv) : '?';
    const bool known = std::strchr("diuoxXfFeEgGaAcCsSpn", dir.conv) != nullptr && dir.conv != 0;
    if (!known) {
      out.append(format.substr(start, i - start));
      continue;
    }
    if (missing || next >= args.size()) {
      out.append(format.substr(start, i - start));
      continue;
    }
    const FormatArg& a = args[next++];
    switch (dir.conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        if (a.kind == FormatArg::Kind::Double) FormatInteger(out, dir, MakeFormatArg(static_cast<std::int64_t>(a.d)));
        else if (a.kind == FormatArg::Kind::WideString || a.kind == FormatArg::Kind::NarrowString)
          Emit(out, dir, u"", u"(?)", false);
        else FormatInteger(out, dir, a);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (a.kind == FormatArg::Kind::Double) FormatDouble(out, dir, a.d);
        else if (a.kind == FormatArg::Kind::Signed) FormatDouble(out, dir, static_cast<double>(a.i));
        else if (a.kind == FormatArg::Kind::Unsigned) FormatDouble(out, dir, static_cast<double>(a.u));
        else Emit(out, dir, u"", u"(?)", false);
        break;
      case 'c': case 'C':
        FormatChar(out, dir, a);
        break;
      case 's':
        FormatString(out, dir, a, !dir.narrow);
        break;
      case 'S':
        FormatString(out, dir, a, dir.wide);
        break;
      case 'p': {
        Directive p = dir;
        p.conv = 'X';
        p.lengthBits = 64;
        if (p.precision < 0) p.precision = 16;
        FormatInteger(out, p, a.kind == FormatArg::Kind::Pointer ? a : a);
        break;
      }
      case 'n':
        break;
    }
  }
}

}  // namespace mfc
