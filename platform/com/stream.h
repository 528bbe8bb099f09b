// IStream over a block of memory: what a resource's bytes are wrapped in to be read as a
// picture (picture.h).
//
// SHCreateMemStream copies the bytes, as on Windows. Unlike Windows' stream this one is
// read-only: Write and SetSize answer STG_E_ACCESSDENIED, since nothing here writes to it.
#pragma once

#include "platform/com/hresult.h"
#include <tuple>

#include "platform/com/unknown.h"

inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

// What Stat reports (the members this platform fills).
struct STATSTG {
  LPOLESTR pwcsName = nullptr;  // always null here
  DWORD type = 0;               // STGTY_STREAM
  ULONGLONG cbSize = 0;         // bytes
};

struct ISequentialStream : IUnknown {
  static constexpr IID iid = MakeGuid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
  // Copies up to cb bytes into pv; *pcbRead (may be null) is the number copied, 0 at the end.
  // S_OK when cb bytes were copied, S_FALSE when fewer.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
  static constexpr IID iid = MakeGuid("0000000C-0000-0000-C000-000000000046");
  using bases = std::tuple<ISequentialStream>;
  // Moves the position by move from the start, the position or the end (STREAM_SEEK_*);
  // *newPosition (may be null) is the new position. STG_E_INVALIDFUNCTION before the start.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  // The stream's type (STGTY_STREAM) and size; no name (STATFLAG_NONAME is implied).
  virtual HRESULT Stat(STATSTG* statstg, DWORD statFlag) = 0;
};

// A new stream over a copy of the cb bytes at data (null data gives an empty stream), at
// position 0, holding one reference; null when out of memory.
IStream* SHCreateMemStream(const BYTE* data, UINT cb);
