// A worksheet in the Excel stand-in for the reader tests: build the workbook with the model's
// builder, open it, and hand the readers Excel's own objects.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/excel/host.h"
#include "host/model/builder.h"
#include "link/cell_record.h"
#include "base/utf.h"

namespace qg::reader_test {

using model::WorkbookBuilder;

class OpenBook {
 public:
  // Opens the built workbook in an Excel of the given major version (16, 12, 11, ...).
  explicit OpenBook(WorkbookBuilder& builder, LONG version = 16) : m_version(version), m_host(builder.Build()) {
    m_host.SetVersion(std::u16string(Utf8ToUtf16(std::to_string(version))) + u".0");
    m_app = m_host.Application();
    m_book = m_app->GetActiveWorkbook();
    CComPtr<IDispatch> sheet = m_app->GetActiveSheet();
    m_sheet = CComPtr<excel::_Worksheet>(sheet);
  }

  CComPtr<excel::Range> Cell(std::u16string_view address) const { return m_sheet->GetRange(_variant_t(address)); }
  qg::host::ExcelHost& host() { return m_host; }
  excel::_Application* app() const { return m_app; }
  excel::_Workbook* book() const { return m_book; }
  excel::_Worksheet* sheet() const { return m_sheet; }
  LONG version() const { return m_version; }

 private:
  LONG m_version;
  qg::host::ExcelHost m_host;
  CComPtr<excel::_Application> m_app;
  CComPtr<excel::_Workbook> m_book;
  CComPtr<excel::_Worksheet> m_sheet;
};

// A record as the table reader hands it to the per-cell readers: zeroed, with its size.
inline CellRecord FreshRecord() {
  CellRecord record;
  std::memset(&record, 0, sizeof record);
  record.cbSize = kCellRecordSize;
  return record;
}

inline std::string Utf8(const WCHAR* s) { return Utf16ToUtf8(std::u16string_view(s)); }

}  // namespace qg::reader_test
