// BSTR allocation. A BSTR is laid out as
//
//   [4-byte byte length][UTF-16 code units ...][2-byte NUL]
//                       ^ the BSTR points here
//
// so SysStringLen is O(1), embedded NULs survive, and the pointer can still be handed to code
// that expects a NUL-terminated string. A null BSTR is the empty string everywhere.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/variant.h"

namespace {

// Largest byte length we hand out; keeps every size computation below far from overflow.
constexpr std::size_t kMaxBstrBytes = std::numeric_limits<std::uint32_t>::max() - 16;

// Prefix + data + a whole NUL code unit, plus one byte so an odd length still ends in two zero
// bytes at an even offset.
constexpr std::size_t BlockBytes(std::size_t bytes) { return sizeof(std::uint32_t) + bytes + 3; }

// Allocates a BSTR of `bytes` bytes, copying `bytes` bytes from src (or zeroing them when src is
// null), and terminates it. Returns null when out of memory or when the length is unrepresentable.
BSTR AllocBytes(const void* src, std::size_t bytes) {
  if (bytes > kMaxBstrBytes) return nullptr;
  auto* base = static_cast<unsigned char*>(std::malloc(BlockBytes(bytes)));
  if (!base) return nullptr;
  std::uint32_t len = static_cast<std::uint32_t>(bytes);
  std::memcpy(base, &len, sizeof len);
  unsigned char* data = base + sizeof len;
  if (src)
    std::memcpy(data, src, bytes);
  else
    std::memset(data, 0, bytes);
  std::memset(data + bytes, 0, 3);
  return reinterpret_cast<BSTR>(data);
}

unsigned char* BaseOf(BSTR s) { return reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t); }

std::size_t Length(LPCOLESTR s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR s) {
  if (!s) return nullptr;
  return AllocBytes(s, Length(s) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(LPCOLESTR s, UINT len) {
  return AllocBytes(s, static_cast<std::size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* s, UINT bytes) { return AllocBytes(s, bytes); }

void SysFreeString(BSTR s) {
  if (s) std::free(BaseOf(s));
}

UINT SysStringByteLen(BSTR s) {
  if (!s) return 0;
  std::uint32_t len;
  std::memcpy(&len, BaseOf(s), sizeof len);
  return len;
}

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BOOL SysReAllocString(BSTR* pbstr, LPCOLESTR s) {
  if (!pbstr) return FALSE;
  BSTR copy = nullptr;
  if (s) {
    copy = SysAllocString(s);
    if (!copy) return FALSE;
  }
  SysFreeString(*pbstr);
  *pbstr = copy;
  return TRUE;
}

BOOL SysReAllocStringLen(BSTR* pbstr, LPCOLESTR s, UINT len) {
  if (!pbstr) return FALSE;
  // s may point into *pbstr itself, so copy before freeing.
  BSTR copy = SysAllocStringLen(s, len);
  if (!copy) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = copy;
  return TRUE;
}

BSTR SysAllocStringFromView(std::u16string_view s) {
  if (s.size() > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(s.data(), s.size() * sizeof(OLECHAR));
}

std::u16string_view BstrView(BSTR s) noexcept {
  return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view();
}
