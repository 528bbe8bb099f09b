// RunImport: one import from the choice of range to the completion signal.
#include "import/run_import.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "import/log_file.h"
#include "import/progress_dialog.h"
#include "link/signal_dialog.h"
#include "base/import_obj.h"
#include "options/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/output_file.h"
#include "base/utf.h"
#include "reader/read_table.h"
#include "shapes/read_shapes.h"
#include "util/tokenizer.h"
#include "util/uti_func.h"
#include "res/resource.h"

namespace {

// Fixed buffers of the driver: longer texts are cut to fit.
constexpr int kAddressChars = 511;
constexpr int kSheetNameChars = 127;

CString Truncated(const CString& text, int maxChars) {
  return text.GetLength() > maxChars ? text.Left(maxChars) : text;
}

// Turns screen updating off for the import and back on when it ends, on every path; a failure
// of either call is ignored.
class ScreenUpdatingOff {
 public:
  explicit ScreenUpdatingOff(excel::_Application* app) : m_app(app) {
    if (m_app) m_app->put_ScreenUpdating(VARIANT_FALSE);
  }
  ~ScreenUpdatingOff() {
    if (m_app) m_app->put_ScreenUpdating(VARIANT_TRUE);
  }

 private:
  excel::_Application* m_app;
};

// Owns the progress window from its creation to the end of the import.
class ProgressWindow {
 public:
  ~ProgressWindow() { Destroy(); }
  CProgressDialog* Create() {
    m_dialog = OpenProgressDialog();
    return m_dialog.get();
  }
  void Destroy() {
    if (m_dialog) {
      m_dialog->DestroyWindow();
      m_dialog.reset();
    }
  }
  CProgressDialog* get() const { return m_dialog.get(); }

 private:
  std::unique_ptr<CProgressDialog> m_dialog;
};

bool WantsShapes(int importObj) { return (importObj & (kImportAutoShape | kImportPicture | kImportChart)) != 0; }

// The whole-sheet range: the used range as it is while it is smaller than this many rows and
// columns; beyond either, the rows (columns) up to the last used cell and a fifth more.
constexpr LONG kTrimRows = 300;
constexpr LONG kTrimColumns = 100;
constexpr double kTrimMargin = 1.2;
// The extent taken for a used range Excel cannot give: large enough to be trimmed.
constexpr LONG kUnknownUsedRows = 400;
constexpr LONG kUnknownUsedColumns = 200;

// An import reads every cell of its range, at about sixty host calls a cell: beyond this many
// cells (the option "MaxImportCells" of the global section changes it) it would run for hours,
// so it is refused before anything is read.
constexpr int kDefaultMaxImportCells = 10'000'000;

// The cells of all areas of the range: Rows.Count x Columns.Count of each, added up.
long long CellsOf(excel::Range* range) {
  CComPtr<excel::Areas> areas = range->GetAreas();
  long long cells = 0;
  const LONG count = areas->GetCount();
  for (LONG i = 1; i <= count; ++i) {
    CComPtr<excel::Range> area = areas->GetItem(i);
    cells += static_cast<long long>(area->GetRows()->GetCount()) * area->GetColumns()->GetCount();
  }
  return cells;
}

CComPtr<excel::Range> AsRange(IDispatch* dispatch) { return CComPtr<excel::Range>(dispatch); }

}  // namespace

LONG RunImport(IImportContext* context, CLogFile& log, CSignalDialog* const& link, BOOL bSelectedRange) {
  CString logPath = CUtiFunc::GetMyDocumentsFolder();
  CUtiFunc::AddBackslash(logPath);
  logPath += u"Quillgrid-Import.log";
  log.Open(logPath);

  if (!context->GetApplication()) {
    QG_STEP(context);
    return context->GetLine();
  }

  LONG nRow = 0, nColumn = 0, nShape = -1;
  double left = 0, top = 0, width = 0, height = 0;
  CString address, sheetName, workbookName, workbookFolder;
  std::optional<ScreenUpdatingOff> screen;  // declared first: screen updating returns last
  ProgressWindow progress;
  int funcState = 0;
  // The pictures go in place together just before the drawing that links them is made: an import
  // that fails or is stopped before then leaves the pictures before it as they were.
  qg_win::DeferredOutputs pictures;

  try {
    QG_STEP(context);
    CRegistry::SetRegistryKey(HKEY_CURRENT_USER, kCompanyKey);
    funcState = static_cast<int>(CRegistry::GetProfileInt(kGlobalSection, u"FuncState", 0));

    screen.emplace(context->GetApplication());

    QG_STEP(context);
    const CString section = CRegistry::GetImportSection(funcState);
    const int importObj = static_cast<int>(CRegistry::GetProfileInt(section, u"ImportObj", kImportObjDefault));

    CComPtr<excel::_Worksheet> sheet;
    {
      IDispatch* active = nullptr;
      HRESULT hr = context->GetApplication()->get_ActiveSheet(&active);
      CComPtr<IDispatch> activeSheet = AdoptRef(active);
      if (SUCCEEDED(hr) && activeSheet) sheet = CComPtr<excel::_Worksheet>(activeSheet.p());
      if (FAILED(hr) && hr == VBA_E_IGNORE) _com_issue_error(hr);
      if (!sheet) {
        CString message;
        message.Format(IDS_INVALID_ACTIVE_WORKSHEET, SUCCEEDED(hr) ? E_NOINTERFACE : hr, context->GetLine());
        AfxMessageBox(message, MB_OK);
        return context->GetLine();
      }
    }

    CComPtr<excel::Range> range;
    QG_STEP(context);
    if (bSelectedRange) {
      IDispatch* selected = nullptr;
      HRESULT hr = context->GetApplication()->get_Selection(&selected);
      CComPtr<IDispatch> selection = AdoptRef(selected);
      if (hr == VBA_E_IGNORE) _com_issue_error(hr);
      if (FAILED(hr) || !selection) {
        CString message;
        message.Format(IDS_INVALID_SELECTION, FAILED(hr) ? hr : E_POINTER, context->GetLine());
        AfxMessageBox(message, MB_OK);
        return context->GetLine();
      }
      QG_STEP(context);
      range = AsRange(selection);
      if (!range) {
        CString message;
        message.Format(IDS_INVALID_SELECTED_RANGE, E_NOINTERFACE, context->GetLine());
        AfxMessageBox(message, MB_OK);
        return context->GetLine();
      }
      address = Truncated(CString(range->GetAddress().str()), kAddressChars);
      QG_STEP(context);
      if (CRegistry::GetProfileInt(section, u"UseRangeName", 0)) {
        try {
          _variant_t nameVariant = range->GetName();
          if (nameVariant.vt == VT_DISPATCH && nameVariant.pdispVal) {
            CComPtr<excel::Name> name(nameVariant.pdispVal);
            if (name) address = Truncated(CString(name->GetName().str()), kAddressChars);
          }
        } catch (const _com_error& e) {
          if (e.Error() == VBA_E_IGNORE) throw;
          // No defined name: the address stays.
        }
      }
    } else {
      bool done = false;
      if (CRegistry::GetProfileInt(section, u"OnlyPrintArea", 0)) {
        QG_STEP(context);
        CString printArea(sheet->GetPageSetup()->GetPrintArea().str());
        QG_STEP(context);
        if (!printArea.IsEmpty()) {
          range = sheet->GetRange(_variant_t(std::u16string_view(printArea)));
          QG_STEP(context);
          bSelectedRange = TRUE;
          done = true;
        }
      }
      if (!done) {
        LONG rows = kUnknownUsedRows, columns = kUnknownUsedColumns;
        CComPtr<excel::Range> used;
        try {
          used = sheet->GetUsedRange();
          if (used) {
            rows = used->GetRows()->GetCount();
            columns = used->GetColumns()->GetCount();
          }
        } catch (const _com_error& e) {
          if (e.Error() == VBA_E_IGNORE) throw;
          used = nullptr;
          rows = kUnknownUsedRows, columns = kUnknownUsedColumns;
        }
        QG_STEP(context);
        QG_STEP(context);
        if (used && rows < kTrimRows && columns < kTrimColumns) {
          range = used;
        } else {
          LONG rowLimit = rows, columnLimit = columns;
          if (rows >= kTrimRows) {
            QG_STEP(context);
            CComPtr<excel::Range> last =
                sheet->GetCells()->DoFind(_variant_t(u"*"), _variant_t(excel::xlByRows), excel::xlPrevious);
            if (last) rowLimit = std::min(rows, static_cast<LONG>(last->GetRow() * kTrimMargin));
          }
          QG_STEP(context);
          if (columns >= kTrimColumns) {
            CComPtr<excel::Range> last =
                sheet->GetCells()->DoFind(_variant_t(u"*"), _variant_t(excel::xlByColumns), excel::xlPrevious);
            if (last) columnLimit = std::min(columns, static_cast<LONG>(last->GetColumn() * kTrimMargin));
          }
          QG_STEP(context);
          CComPtr<excel::Range> cells = sheet->GetCells();
          CComPtr<excel::Range> first = cells->GetItem(_variant_t(1L), _variant_t(1L));
          CComPtr<excel::Range> lastCell = cells->GetItem(_variant_t(rowLimit), _variant_t(columnLimit));
          range = sheet->GetRange(_variant_t(static_cast<IDispatch*>(first.p())),
                                  _variant_t(static_cast<IDispatch*>(lastCell.p())));
          if (!range) {
            CString message;
            message.Format(IDS_INVALID_RANGE, static_cast<long>(rowLimit), static_cast<long>(columnLimit));
            AfxMessageBox(message, MB_OK);
            return context->GetLine();
          }
        }
      }
    }

    QG_STEP(context);
    {
      // A count Excel cannot give leaves the import as it would be without the limit.
      long long cells = 0;
      try {
        cells = CellsOf(range);
      } catch (const _com_error& e) {
        if (e.Error() == VBA_E_IGNORE) throw;
      }
      const UINT limit = CRegistry::GetProfileInt(kGlobalSection, u"MaxImportCells", kDefaultMaxImportCells);
      if (cells > static_cast<long long>(limit)) {
        CString message;
        message.Format(IDS_TOO_MANY_CELLS,
                       static_cast<LPCWSTR>(Truncated(CString(range->GetAddress().str()), kAddressChars)), cells,
                       limit);
        AfxMessageBox(message, MB_OK);
        return context->GetLine();
      }
    }

    QG_STEP(context);
    CProgressDialog* progressDialog = progress.Create();

    QG_STEP(context);
    CComPtr<excel::_Workbook> workbook = context->GetApplication()->GetActiveWorkbook();
    workbookName = CString(workbook->GetName().str());
    workbookFolder = CString(workbook->GetPath().str());

    QG_STEP(context);
    sheetName = Truncated(CString(sheet->GetName().str()), kSheetNameChars);

    auto readArea = [&](excel::Range* area, const CString& areaAddress) {
      ReadTable(context, area, workbook, sheet, &nRow, &nColumn, areaAddress, sheetName, &left, &top, &width, &height,
                progressDialog);
      if (WantsShapes(importObj)) {
        LONG rc = ReadShapes(context, sheet, &nShape, funcState, importObj, left, top, bSelectedRange, width, height,
                             workbookFolder, workbookName);
        if (rc == VBA_E_IGNORE) _com_issue_error(VBA_E_IGNORE);
      }
    };

    if (bSelectedRange && funcState == 0 && address.Find(u',') >= 0) {
      CTokenizer parts(address, u",");
      QG_STEP(context);
      CString part;
      while (parts.NextToken(part)) {
        CComPtr<excel::Range> area = sheet->GetRange(_variant_t(std::u16string_view(part)));
        readArea(area, part);
      }
    } else {
      QG_STEP(context);
      readArea(range, address);
    }

    QG_STEP(context);
    if (funcState == 0 && CRegistry::GetProfileInt(kGlobalSection, u"SaveLatestFolder", 1))
      CRegistry::WriteProfileString(kGlobalSection, u"LatestFolder", workbookFolder);

    QG_STEP(context);
    std::string failedPicture;
    if (const DWORD error = pictures.Commit(&failedPicture)) {
      CString message;
      message.Format(IDS_PICTURE_SAVE_FAILED,
                     static_cast<LPCWSTR>(CString(Utf8ToUtf16(failedPicture))), static_cast<int>(error));
      AfxMessageBox(message, MB_OK);
    }
    if (link && !link->SignalCompanion(IMPORT_DONE)) throw CompanionBusyError{true};

    QG_STEP(context);
    progress.Destroy();
    return 0;
  } catch (const _com_error& e) {
    progress.Destroy();
    if (e.Error() == VBA_E_IGNORE) return VBA_E_IGNORE;
    if (CRegistry::GetProfileInt(kGlobalSection, u"ShowError", 1)) {
      CString message;
      message.Format(IDS_IMPORT_COM_ERROR, static_cast<LPCWSTR>(CString(e.Description())),
                     context->GetLine(), nShape, nRow, nColumn);
      AfxMessageBox(message, MB_OK);
    }
    return context->GetLine();
  } catch (const CompanionBusyError& busy) {
    // Nothing of this import reached the drawing: the companion kept none of it.
    progress.Destroy();
    AfxMessageBox(busy.atEnd ? IDS_COMPANION_DROPPED : IDS_COMPANION_BUSY, MB_OK);
    return context->GetLine();
  } catch (...) {
    progress.Destroy();
    if (CRegistry::GetProfileInt(kGlobalSection, u"ShowError", 1)) {
      CString message;
      message.Format(IDS_IMPORT_UNKNOWN_ERROR, context->GetLine(), nShape, nRow, nColumn);
      AfxMessageBox(message, MB_OK);
    }
    return context->GetLine();
  }
}
