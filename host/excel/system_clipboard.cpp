// Copy and CopyPicture put their data on the process's clipboard (platform/win), as Excel does
// on the system clipboard: image files under their registered format names, the metafile as
// CF_METAFILEPICT.
#include <cstring>

#include "host/excel/errors.h"
#include "host/excel/hooks.h"
#include "platform/win/clipboard.h"

namespace qg::host {

namespace {

constexpr LONG kMmAnisotropic = 8;

// A moveable global block holding a copy of the bytes; null when out of memory.
HGLOBAL BlockOf(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  if (size) {
    void* p = GlobalLock(h);
    if (!p) {
      GlobalFree(h);
      return nullptr;
    }
    std::memcpy(p, data, size);
    GlobalUnlock(h);
  }
  return h;
}

class SystemClipboard final : public ClipboardSink {
 public:
  int32_t Put(std::vector<ClipboardItem> items) override {
    // Excel reports a clipboard it cannot open as a failure of the copy.
    if (!OpenClipboard(nullptr)) return kXlError;
    HRESULT hr = S_OK;
    EmptyClipboard();
    for (const ClipboardItem& item : items) {
      if (item.metafile) {
        HMETAFILE mf = SetMetaFileBitsEx(UINT(item.bytes.size()), item.bytes.data());
        if (!mf) {
          hr = kXlError;
          break;
        }
        METAFILEPICT pict{kMmAnisotropic, item.xExtHimetric, item.yExtHimetric, mf};
        HGLOBAL h = BlockOf(&pict, sizeof pict);
        if (!h) {
          DeleteMetaFile(mf);
          hr = E_OUTOFMEMORY;
          break;
        }
        if (!SetClipboardData(CF_METAFILEPICT, h)) {
          GlobalFree(h);
          DeleteMetaFile(mf);
          hr = kXlError;
          break;
        }
        continue;
      }
      std::u16string name = item.formatName;
      UINT format = RegisterClipboardFormatW(name.c_str());
      HGLOBAL h = format ? BlockOf(item.bytes.data(), item.bytes.size()) : nullptr;
      if (!h) {
        hr = format ? E_OUTOFMEMORY : kXlError;
        break;
      }
      if (!SetClipboardData(format, h)) {
        GlobalFree(h);
        hr = kXlError;
        break;
      }
    }
    CloseClipboard();
    return hr;
  }
};

}  // namespace

std::shared_ptr<ClipboardSink> MakeSystemClipboard() { return std::make_shared<SystemClipboard>(); }

}  // namespace qg::host
