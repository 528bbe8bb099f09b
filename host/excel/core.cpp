#include <algorithm>
#include <charconv>
#include <exception>
#include <thread>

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

const DisplayTexts* HostCore::DisplayTextsOf(const SheetRef& sheet) {
  for (const SheetTexts& t : displayTexts)
    if (t.wb == sheet.wb && t.index == sheet.index) return t.texts.get();
  const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  displayTexts.push_back({sheet.wb, sheet.index, DisplayTexts::Build(*sheet.wb, sheet.index, *cellText, threads)});
  return displayTexts.back().texts.get();
}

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
