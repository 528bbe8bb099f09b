// printf-style formatting into UTF-16, as the wide-character builds of the framework do it.
//
// The arguments are captured by type (a variadic template, not C varargs), so a directive that
// does not match its argument prints a placeholder instead of reading garbage, and a missing
// argument leaves the directive's text in the output. Numbers are always formatted as in the
// "C" locale, whatever setlocale() says: the add-in writes "%g" text into the registry and the
// companion parses it back.
//
// Directives: %[flags][width][.precision][length]conversion
//   flags      '-' left-justify, '+' always a sign, ' ' space for the sign, '0' zero padding,
//              '#' alternate form (0x prefix, kept decimal point and trailing zeros)
//   width and precision: digits or '*' (taken from the next integer argument)
//   length     hh h l ll L j z t I I32 I64 w q: decide the width of %u/%x/%o for negative
//              values (none and l are 32 bits, as LONG is; ll and I64 are 64 bits)
//   conversion d i u o x X   integers
//              f F e E g G a A   floating point
//              c   a UTF-16 code unit (or a code point, written as a surrogate pair if needed)
//              C   a narrow (Latin-1) character
//              s   a UTF-16 string (const char16_t*, CString, std::u16string, u16string_view);
//                  %hs takes a narrow UTF-8 string
//              S   a narrow UTF-8 string (const char*, std::string); %ls / %ws take UTF-16
//              p   a pointer, as 16 upper-case hex digits
//              %   a percent sign
//              n   not supported: consumes its argument and writes nothing
// A null string pointer prints "(null)". Widths count UTF-16 code units.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/com/types.h"

class CString;

namespace mfc {

// One captured argument of a formatting call.
struct FormatArg {
  enum class Kind { Signed, Unsigned, Double, WideString, NarrowString, Pointer };
  Kind kind = Kind::Signed;
  int bits = 32;  // width of the integer type the caller passed
  union {
    std::int64_t i;
    std::uint64_t u;
    double d;
    const char16_t* ws;
    const char* ns;
    const void* p;
  };
  std::size_t length = npos;  // for string views: their length; npos: NUL-terminated
  bool isChar = false;        // the argument was a character type (char16_t, char, wchar_t)

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  FormatArg() : i(0) {}
};

// Builds the FormatArg of one argument. Overloads for the string types; the template handles
// integers, enums, floating point and pointers.
FormatArg MakeFormatArg(const CString& s);
inline FormatArg MakeFormatArg(const std::u16string& s) {
  FormatArg a;
  a.kind = FormatArg::Kind::WideString;
  a.ws = s.data();
  a.length = s.size();
  return a;
}
inline FormatArg MakeFormatArg(std::u16string_view s) {
  FormatArg a;
  a.kind = FormatArg::Kind::WideString;
  a.ws = s.data();
  a.length = s.size();
  return a;
}
inline FormatArg MakeFormatArg(const std::string& s) {
  FormatArg a;
  a.kind = FormatArg::Kind::NarrowString;
  a.ns = s.data();
  a.length = s.size();
  return a;
}
inline FormatArg MakeFormatArg(std::string_view s) {
  FormatArg a;
  a.kind = FormatArg::Kind::NarrowString;
  a.ns = s.data();
  a.length = s.size();
  return a;
}
inline FormatArg MakeFormatArg(const char16_t* s) {
  FormatArg a;
  a.kind = FormatArg::Kind::WideString;
  a.ws = s;
  return a;
}
inline FormatArg MakeFormatArg(char16_t* s) { return MakeFormatArg(static_cast<const char16_t*>(s)); }
inline FormatArg MakeFormatArg(const char* s) {
  FormatArg a;
  a.kind = FormatArg::Kind::NarrowString;
  a.ns = s;
  return a;
}
inline FormatArg MakeFormatArg(char* s) { return MakeFormatArg(static_cast<const char*>(s)); }
inline FormatArg MakeFormatArg(std::nullptr_t) {
  FormatArg a;
  a.kind = FormatArg::Kind::Pointer;
  a.p = nullptr;
  return a;
}

template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
FormatArg MakeFormatArg(T v) {
  FormatArg a;
  if constexpr (std::is_enum_v<T>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_pointer_v<T>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = static_cast<const void*>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    a.kind = FormatArg::Kind::Double;
    a.d = static_cast<double>(v);
  } else {
    a.bits = static_cast<int>(sizeof(T) * 8);
    a.isChar = std::is_same_v<T, char> || std::is_same_v<T, char16_t> || std::is_same_v<T, wchar_t> ||
               std::is_same_v<T, char32_t> || std::is_same_v<T, char8_t>;
    if constexpr (std::is_signed_v<T>) {
      a.kind = FormatArg::Kind::Signed;
      a.i = static_cast<std::int64_t>(v);
    } else {
      a.kind = FormatArg::Kind::Unsigned;
      a.u = static_cast<std::uint64_t>(v);
    }
  }
  return a;
}

// Formats with already captured arguments; appends to out.
void FormatAppend(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args);

// Formats into a new string.
template <class... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
  std::u16string out;
  if constexpr (sizeof...(Args) == 0) {
    FormatAppend(out, format, {});
  } else {
    const FormatArg captured[] = {MakeFormatArg(args)...};
    FormatAppend(out, format, captured);
  }
  return out;
}

}  // namespace mfc
