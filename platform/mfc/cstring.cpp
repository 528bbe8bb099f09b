#include "platform/mfc/cstring.h"

#include <algorithm>

#include "base/utf.h"

namespace {

std::u16string_view ViewOf(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

WCHAR CharToLowerW(WCHAR c) noexcept {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<WCHAR>(c + 32);  // Latin-1
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: mostly upper/lower pairs
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c == 0x130 ? u'i' : c;
    if (c == 0x178) return 0xFF;
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
    return (c & 1) ? c : static_cast<WCHAR>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<WCHAR>(c + 32);  // Greek
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return static_cast<WCHAR>(c + 37);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return static_cast<WCHAR>(c + 63);
  if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 32);  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 32);  // full-width Latin
  return c;
}

WCHAR CharToUpperW(WCHAR c) noexcept {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c & 1) ? c : static_cast<WCHAR>(c - 1);
    return (c & 1) ? static_cast<WCHAR>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<WCHAR>(c - 32);
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<WCHAR>(c - 37);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<WCHAR>(c - 63);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 32);
  return c;
}

bool IsSpaceW(WCHAR c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

CString::CString(LPCWSTR s, int length) {
  if (s && length > 0) m_s.assign(s, static_cast<std::size_t>(length));
}

CString::CString(const char* utf8) {
  if (utf8) m_s = Utf8ToUtf16(utf8);
}

CString::CString(WCHAR ch, int repeat) {
  if (repeat > 0) m_s.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(LPCWSTR s) {
  m_s = s ? s : u"";
  return *this;
}

CString& CString::operator=(WCHAR ch) {
  m_s.assign(1, ch);
  return *this;
}

WCHAR CString::GetAt(int index) const noexcept {
  if (index < 0 || index >= GetLength()) return 0;
  return m_s[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, WCHAR ch) noexcept {
  if (index < 0 || index >= GetLength()) return;
  m_s[static_cast<std::size_t>(index)] = ch;
}

void CString::Append(LPCWSTR s, int length) {
  if (s && length > 0) m_s.append(s, static_cast<std::size_t>(length));
}

int CString::Compare(LPCWSTR s) const noexcept {
  const int r = std::u16string_view(m_s).compare(ViewOf(s));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCWSTR s) const noexcept {
  const std::u16string_view b = ViewOf(s);
  const std::size_t n = std::min(m_s.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const WCHAR x = CharToLowerW(m_s[i]);
    const WCHAR y = CharToLowerW(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return m_s.size() < b.size() ? -1 : m_s.size() > b.size() ? 1 : 0;
}

int CString::Find(WCHAR ch, int start) const noexcept {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  const auto p = m_s.find(ch, static_cast<std::size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCWSTR sub, int start) const noexcept {
  if (start < 0) start = 0;
  if (start > GetLength()) return -1;
  const auto p = m_s.find(ViewOf(sub), static_cast<std::size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(WCHAR ch) const noexcept {
  const auto p = m_s.rfind(ch);
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCWSTR chars) const noexcept {
  const std::u16string_view set = ViewOf(chars);
  if (set.empty()) return -1;
  const auto p = m_s.find_first_of(set);
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int count) const {
  count = Clamp(count, 0, GetLength());
  return CString(m_s.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  return CString(m_s.substr(m_s.size() - static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::SpanIncluding(LPCWSTR chars) const {
  const auto p = m_s.find_first_not_of(ViewOf(chars));
  return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}

CString CString::SpanExcluding(LPCWSTR chars) const {
  const std::u16string_view set = ViewOf(chars);
  const auto p = set.empty() ? std::u16string::npos : m_s.find_first_of(set);
  return Left(p == std::u16string::npos ? GetLength() : static_cast<int>(p));
}

CString CString::Tokenize(LPCWSTR tokens, int& start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  const std::u16string_view set = ViewOf(tokens);
  if (set.empty()) {
    CString rest = Mid(start);
    start = GetLength();
    return rest;
  }
  const auto from = m_s.find_first_not_of(set, static_cast<std::size_t>(start));
  if (from == std::u16string::npos) {
    start = -1;
    return CString();
  }
  auto to = m_s.find_first_of(set, from);
  if (to == std::u16string::npos) to = m_s.size();
  start = static_cast<int>(std::min(to + 1, m_s.size()));
  return CString(m_s.substr(from, to - from));
}

CString& CString::MakeUpper() {
  for (auto& c : m_s) c = CharToUpperW(c);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : m_s) c = CharToLowerW(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_s.begin(), m_s.end());
  return *this;
}

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < m_s.size() && IsSpaceW(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = m_s.size();
  while (n > 0 && IsSpaceW(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(LPCWSTR chars) {
  const std::u16string_view set = ViewOf(chars);
  const auto p = m_s.find_first_not_of(set);
  if (set.empty()) return *this;
  m_s.erase(0, p == std::u16string::npos ? m_s.size() : p);
  return *this;
}

CString& CString::TrimRight(LPCWSTR chars) {
  const std::u16string_view set = ViewOf(chars);
  if (set.empty()) return *this;
  const auto p = m_s.find_last_not_of(set);
  m_s.resize(p == std::u16string::npos ? 0 : p + 1);
  return *this;
}

CString& CString::Trim(LPCWSTR chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft(WCHAR ch) {
  const WCHAR set[2] = {ch, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(WCHAR ch) {
  const WCHAR set[2] = {ch, 0};
  return TrimRight(set);
}

CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }

int CString::Replace(WCHAR oldCh, WCHAR newCh) {
  int n = 0;
  for (auto& c : m_s) {
    if (c == oldCh) {
      c = newCh;
      ++n;
    }
  }
  return n;
}

int CString::Replace(LPCWSTR oldText, LPCWSTR newText) {
  const std::u16string_view from = ViewOf(oldText);
  const std::u16string_view to = ViewOf(newText);
  if (from.empty()) return 0;
  std::u16string out;
  int n = 0;
  std::size_t pos = 0;
  for (;;) {
    const auto hit = m_s.find(from, pos);
    if (hit == std::u16string::npos) break;
    out.append(m_s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
    ++n;
  }
  if (n == 0) return 0;
  out.append(m_s, pos, std::u16string::npos);
  m_s = std::move(out);
  return n;
}

int CString::Remove(WCHAR ch) {
  const auto before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, WCHAR ch) {
  index = Clamp(index, 0, GetLength());
  m_s.insert(m_s.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, LPCWSTR s) {
  index = Clamp(index, 0, GetLength());
  m_s.insert(static_cast<std::size_t>(index), ViewOf(s));
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    count = std::min(count, GetLength() - index);
    m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  return GetLength();
}

LPWSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_s.resize(static_cast<std::size_t>(minLength));
  return m_s.data();
}

LPWSTR CString::GetBufferSetLength(int length) {
  m_s.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    const auto nul = m_s.find(u'\0');
    if (nul != std::u16string::npos) m_s.resize(nul);
  } else {
    m_s.resize(std::min(static_cast<std::size_t>(newLength), m_s.size()));
  }
}

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_s); }
