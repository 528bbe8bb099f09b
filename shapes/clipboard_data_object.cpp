#include "shapes/clipboard_data_object.h"

#include <cstring>

BOOL CClipboardDataObject::AttachClipboard() {
  if (!OpenClipboard(nullptr)) return FALSE;
  m_formats.clear();
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) m_formats.push_back(f);
  CloseClipboard();
  m_next = 0;
  return TRUE;
}

BOOL CClipboardDataObject::GetNextFormat(UINT* format) {
  if (!format || m_next >= m_formats.size()) return FALSE;
  *format = m_formats[m_next++];
  return TRUE;
}

BOOL CClipboardDataObject::IsDataAvailable(UINT format) const { return IsClipboardFormatAvailable(format); }

HGLOBAL CClipboardDataObject::GetGlobalData(UINT format) const {
  if (!OpenClipboard(nullptr)) return nullptr;
  HGLOBAL copy = nullptr;
  if (HANDLE data = GetClipboardData(format)) {
    const SIZE_T size = GlobalSize(data);
    const void* src = GlobalLock(data);
    if (src) {
      copy = GlobalAlloc(GMEM_MOVEABLE, size);
      if (copy) {
        if (void* dst = GlobalLock(copy)) {
          if (size) std::memcpy(dst, src, size);
          GlobalUnlock(copy);
        }
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return copy;
}
