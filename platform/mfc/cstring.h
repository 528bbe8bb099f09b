// CString: the framework's text class, over UTF-16 (a std::u16string inside).
//
// Positions and lengths count UTF-16 code units, as on Windows. Out-of-range positions are
// clamped the way the framework clamps them (Mid/Left/Right never throw); GetAt/SetAt with a
// bad index are programming errors and are checked with an assertion-like clamp (GetAt returns
// 0, SetAt does nothing) rather than touching memory outside the string.
//
// Case-insensitive comparison, MakeUpper and MakeLower fold ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters; other characters compare as they are.
#pragma once

#include <compare>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/types.h"
#include "platform/mfc/format.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;

  CString(LPCWSTR s) : m_s(s ? s : u"") {}  // a null pointer gives the empty string
  CString(LPCWSTR s, int length);           // the first length code units (clamped at 0)
  CString(const char* utf8);                // converted from UTF-8; null gives the empty string
  CString(const std::u16string& s) : m_s(s) {}
  CString(std::u16string&& s) noexcept : m_s(std::move(s)) {}
  CString(std::u16string_view s) : m_s(s) {}
  explicit CString(WCHAR ch, int repeat = 1);

  CString& operator=(LPCWSTR s);
  CString& operator=(const std::u16string& s) { m_s = s; return *this; }
  CString& operator=(WCHAR ch);

  // Length and access.
  int GetLength() const noexcept { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const noexcept { return m_s.empty(); }
  void Empty() noexcept { m_s.clear(); }
  WCHAR GetAt(int index) const noexcept;
  void SetAt(int index, WCHAR ch) noexcept;
  WCHAR operator[](int index) const noexcept { return GetAt(index); }
  LPCWSTR GetString() const noexcept { return m_s.c_str(); }
  operator LPCWSTR() const noexcept { return m_s.c_str(); }
  const std::u16string& str() const noexcept { return m_s; }
  std::u16string_view view() const noexcept { return m_s; }

  // Concatenation.
  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(LPCWSTR s) { if (s) m_s += s; return *this; }
  CString& operator+=(WCHAR ch) { m_s += ch; return *this; }
  CString& operator+=(std::u16string_view s) { m_s += s; return *this; }
  void Append(LPCWSTR s, int length);
  void AppendChar(WCHAR ch) { m_s += ch; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, LPCWSTR b) { CString r(a); r += b; return r; }
  friend CString operator+(LPCWSTR a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, WCHAR b) { CString r(a); r += b; return r; }
  friend CString operator+(WCHAR a, const CString& b) { CString r(a); r += b; return r; }

  // Comparison: Compare is ordinal by code unit (<0, 0, >0); CompareNoCase folds case first.
  int Compare(LPCWSTR s) const noexcept;
  int CompareNoCase(LPCWSTR s) const noexcept;
  friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept { return a.m_s <=> b.m_s; }
  friend std::strong_ordering operator<=>(const CString& a, LPCWSTR b) noexcept { return a.Compare(b) <=> 0; }

  // Searching: positions are 0-based; -1 when not found.
  int Find(WCHAR ch, int start = 0) const noexcept;
  int Find(LPCWSTR sub, int start = 0) const noexcept;
  int ReverseFind(WCHAR ch) const noexcept;
  int FindOneOf(LPCWSTR chars) const noexcept;

  // Extraction (counts and positions clamped into the string).
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(LPCWSTR chars) const;
  CString SpanExcluding(LPCWSTR chars) const;
  // The token starting at start, delimited by any of tokens; start moves past it, -1 at the end.
  CString Tokenize(LPCWSTR tokens, int& start) const;

  // In-place changes; each returns *this.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();                 // white space on both ends
  CString& Trim(WCHAR ch);
  CString& Trim(LPCWSTR chars);
  CString& TrimLeft();
  CString& TrimLeft(WCHAR ch);
  CString& TrimLeft(LPCWSTR chars);
  CString& TrimRight();
  CString& TrimRight(WCHAR ch);
  CString& TrimRight(LPCWSTR chars);

  // Replacements; each returns the number of replacements (or removals).
  int Replace(WCHAR oldCh, WCHAR newCh);
  int Replace(LPCWSTR oldText, LPCWSTR newText);  // an empty oldText replaces nothing
  int Remove(WCHAR ch);
  // Inserting past the end appends; each returns the new length.
  int Insert(int index, WCHAR ch);
  int Insert(int index, LPCWSTR s);
  int Delete(int index, int count = 1);

  // Direct buffer access. GetBuffer(n) gives room for at least n code units plus a terminator
  // (keeping the present text); ReleaseBuffer(-1) takes the length up to the first NUL,
  // ReleaseBuffer(n) takes exactly n code units (clamped to the buffer).
  LPWSTR GetBuffer(int minLength = 0);
  LPWSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void Preallocate(int length) { m_s.reserve(length > 0 ? static_cast<std::size_t>(length) : 0); }

  // The string resource id of the current resource module (see resources.h), in the chosen
  // language. FALSE, and the string unchanged, when there is none.
  BOOL LoadString(UINT id);

  // printf-style formatting (format.h), replacing the contents. Format(id, ...) takes the format
  // from string resource id (empty when there is none).
  template <class... Args>
  void Format(LPCWSTR format, const Args&... args) {
    m_s = mfc::Format(format ? std::u16string_view(format) : std::u16string_view(), args...);
  }
  template <class... Args>
  void Format(UINT formatId, const Args&... args) {
    CString f;
    f.LoadString(formatId);
    Format(f.GetString(), args...);
  }
  template <class... Args>
  void AppendFormat(LPCWSTR format, const Args&... args) {
    m_s += mfc::Format(format ? std::u16string_view(format) : std::u16string_view(), args...);
  }
  template <class... Args>
  void AppendFormat(UINT formatId, const Args&... args) {
    CString f;
    f.LoadString(formatId);
    AppendFormat(f.GetString(), args...);
  }

  // The text as UTF-8 (for the terminal, file names, XML).
  std::string ToUtf8() const;
  // A new BSTR holding the text; the caller frees it with SysFreeString.
  BSTR AllocSysString() const;

 private:
  std::u16string m_s;
};

// Case folding used by CString (exposed for other case-insensitive code, e.g. registry names).
WCHAR CharToUpperW(WCHAR ch) noexcept;
WCHAR CharToLowerW(WCHAR ch) noexcept;
// White space as Trim sees it: ASCII white space, NBSP, the Unicode spaces and U+3000.
bool IsSpaceW(WCHAR ch) noexcept;

template <>
struct std::hash<CString> {
  std::size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>{}(s.str()); }
};
