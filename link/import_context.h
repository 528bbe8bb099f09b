// IImportContext: what the readers of an import (ReadTable and the cell readers, ReadShapes and
// the picture export) need from the add-in that runs it. The readers take it instead of the
// add-in object, so that nothing below addin/ includes addin/; CXQGAddin implements it.
// IImportProgress: a progress window the readers drive; import/'s CProgressDialog implements it.
#pragma once

#include <memory>

#include "addin/excel/excel.h"
#include "platform/mfc/cstring.h"

class IImportProgress {
 public:
  virtual ~IImportProgress() = default;

  // Shows text on the line above the bar.
  virtual void SetText(const CString& text) = 0;
  // Sets the bar's range to 0 .. total, its position to 0 and its step to 1.
  virtual void SetTotal(int total) = 0;
  // Advances the bar by one step.
  virtual void StepIt() = 0;
};

// The companion refused this import: it is serving another add-in's import and refused this one's
// table (the import stops before it reads the area), or, at the end, it had already dropped this
// import (it stopped waiting for it) and kept none of it. RunImport tells the user either way.
struct CompanionBusyError {
  bool atEnd = false;
};

class IImportContext {
 public:
  // Stores the step being executed (a source line): the number an error message reports.
  virtual void SetLine(LONG line) = 0;
  // The step stored last.
  virtual LONG GetLine() const = 0;
  // Writes "<text>: <number>" to the import log while it is open (CLogFile::Write).
  virtual void WriteLog(const CString& text, int number) = 0;
  // The same for a literal, converted only while the log is open.
  virtual void WriteLog(LPCWSTR text, int number) = 0;
  // Whether the import log is open, so that a text only the log would take is not made.
  virtual bool IsLogOpen() const = 0;
  // The Excel application connected to (list ranges, the active window, condition formulas).
  virtual excel::_Application* GetApplication() = 0;
  // Excel's major version, read at connection.
  virtual LONG GetExcelVersion() const = 0;
  // The registry's "SupportWMF", read at connection.
  virtual BOOL GetSupportWMF() const = 0;
  // Finds the companion afresh and sends it the size of the table about to be sent, when there
  // is a link window. Throws CompanionBusyError when the companion refuses the table.
  virtual void NotifyCompanion(LONG rows, LONG columns) = 0;
  // Sends one record to the companion found last, when there is a link window.
  virtual void SendToCompanion(const void* record, DWORD size) = 0;
  // Opens a progress window of its own, shown until the object goes (ReadShapes, many shapes).
  virtual std::unique_ptr<IImportProgress> OpenProgress() = 0;

 protected:
  ~IImportContext() = default;
};

// Stores a step number in the context and writes it with the source file to the log.
#define QG_STEP(context)                              \
  do {                                                \
    (context)->SetLine(__LINE__);                     \
    (context)->WriteLog(u"" __FILE__, __LINE__);      \
  } while (0)
