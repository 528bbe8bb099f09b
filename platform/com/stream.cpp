// The read-only memory stream of SHCreateMemStream.
#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/object.h"

namespace {

// Serves reads from its own copy of the caller's bytes, so the source buffer may go once the
// stream exists. Read and Seek share one position, which starts at 0 and may lie past the end,
// while Write and SetSize are refused. The position is a plain integer with no lock, so callers on
// several threads must take turns.
class MemoryStream final : public ComObject<MemoryStream, IStream> {
 public:
  MemoryStream(const BYTE* data, UINT cb) : m_bytes(data, data + (data ? cb : 0)) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // The result never exceeds cb, so narrowing it to ULONG loses nothing.
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, Remaining()));
    // With n at 0, pv may be null and m_pos may be past the end, so no pointer is formed.
    if (n) std::memcpy(pv, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (pcbRead) *pcbRead = n;
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Write(const void*, ULONG, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_pos); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if (move < 0 && -move > base) return STG_E_INVALIDFUNCTION;
    // A position past the end is allowed, as on Windows; reads there give nothing.
    m_pos = static_cast<ULONGLONG>(base + move);
    if (newPosition) *newPosition = m_pos;
    return S_OK;
  }
  HRESULT SetSize(ULONGLONG) override { return STG_E_ACCESSDENIED; }
  HRESULT Stat(STATSTG* statstg, DWORD) override {
    if (!statstg) return STG_E_INVALIDPOINTER;
    *statstg = STATSTG{nullptr, STGTY_STREAM, m_bytes.size()};
    return S_OK;
  }

 private:
  // The comparison keeps the unsigned subtraction from wrapping: size 10 at position 12 gives 0.
  ULONGLONG Remaining() const { return m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0; }

  std::vector<BYTE> m_bytes;
  ULONGLONG m_pos = 0;
};

}  // namespace

IStream* SHCreateMemStream(const BYTE* data, UINT cb) {
  try {
    // Detach passes the single reference to the caller, who must release it.
    return MakeCom<MemoryStream>(data, cb).Detach();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
