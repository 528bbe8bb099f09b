// Helpers of the Excel stand-in's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/excel/host.h"
#include "host/model/builder.h"

namespace qg::host::testing {

using model::WorkbookBuilder;

inline std::string Utf8(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}
inline std::string Utf8(const _bstr_t& b) { return Utf8(b.str()); }
inline std::string Utf8(const char16_t* s) { return Utf8(std::u16string_view(s)); }

// The active sheet of the host's active workbook as _Worksheet.
inline CComPtr<excel::_Worksheet> ActiveSheet(const ExcelHost& host) {
  CComPtr<IDispatch> d = host.Application()->GetActiveSheet();
  return CComPtr<excel::_Worksheet>(d);
}

inline CComPtr<excel::Range> RangeOf(const ExcelHost& host, std::u16string_view address) {
  return ActiveSheet(host)->GetRange(_variant_t(address));
}

// The HRESULT a wrapper call throws, S_OK when it does not throw.
template <class F>
HRESULT ErrorOf(F&& f) {
  try {
    f();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

inline std::string Address(excel::Range* r) { return Utf8(r->GetAddress()); }

}  // namespace qg::host::testing
