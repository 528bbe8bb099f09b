#include <algorithm>
#include <charconv>
#include <exception>

#include "host/excel/internal/core.h"

namespace qg::host {

int32_t HostCore::VersionMajor() const {
  int32_t v = 0;
  for (char16_t c : version) {
    if (c < u'0' || c > u'9') break;
    v = v * 10 + (c - u'0');
    if (v > 1000) break;
  }
  return v;
}

int32_t HostCore::IndexOf(const model::Workbook* wb) const {
  for (size_t i = 0; i < workbooks.size(); ++i)
    if (workbooks[i].get() == wb) return int32_t(i);
  return -1;
}

CellsAhead* HostCore::FindAhead(const SheetRef& sheet) {
  auto it = std::find_if(ahead_.begin(), ahead_.end(),
                         [&](const SheetAhead& a) { return a.wb == sheet.wb && a.index == sheet.index; });
  if (it == ahead_.end()) {
    // Without the work ahead (out of memory) every call works its answer out.
    try {
      ahead_.push_back({sheet.wb, sheet.index, CellsAhead::Start(*sheet.wb, sheet.index, *cellText, aheadThreads)});
    } catch (const std::exception&) {
      return nullptr;
    }
    it = ahead_.end() - 1;
  }
  lastAhead_ = {it->wb, it->index, it->ahead.get()};
  return lastAhead_.ahead;
}

void HostCore::StartAhead() {
  model::Workbook* wb = ActiveWorkbook();
  if (!wb || wb->activeSheet < 0 || size_t(wb->activeSheet) >= wb->SheetCount()) return;
  (void)AheadOf(SheetRef{wb, wb->activeSheet});
}

void CoreRef::Delete(HostCore* core) noexcept { delete core; }

HRESULT CurrentExceptionToHResult() noexcept {
  try {
    throw;
  } catch (const _com_error& e) {
    return e.Error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

BSTR AllocBstr(std::u16string_view s) {
  BSTR b = SysAllocStringFromView(s);
  if (!b) throw std::bad_alloc();
  return b;
}

void SetBstr(VARIANT* v, std::u16string_view s) {
  v->bstrVal = AllocBstr(s);
  v->vt = VT_BSTR;
}

}  // namespace qg::host
