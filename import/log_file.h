// CLogFile: the import log. When "LogImport" is on, each import writes its steps to a UTF-16LE
// text file (no byte-order mark, no newline translation): a three-line header, one line per step,
// and an end line when the next import starts or the add-in goes away. Every line is flushed at
// once, so the file holds everything up to a crash.
#pragma once

#include <cstdio>

#include "platform/mfc/cstring.h"

class CLogFile {
 public:
  CLogFile() = default;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;
  virtual ~CLogFile();

  // Starts a session at path, ending an open one first. TRUE when logging is off (nothing is
  // created) or the file was opened and its header written; FALSE when the file cannot be
  // created or written (after the file-error message box).
  BOOL Open(const CString& path);

  // Writes "<text>: <number>\r\n" while a session is open, where text is replaced by its
  // extension when it is a path with an extension other than .xls/.xlsx. Does nothing when closed.
  void Write(const CString& text, int number);
  // The same for a literal; nothing is converted while the log is closed (the per-step path).
  void Write(LPCWSTR text, int number) {
    if (m_pFile) Write(CString(text), number);
  }

  bool IsOpen() const { return m_pFile != nullptr; }

 private:
  void Close();
  // Writes UTF-16LE units; false on a file error.
  bool WriteText(const CString& text);

  std::FILE* m_pFile = nullptr;
};

// The local date and time as the log prints it: "%B %d, %Y %H:%M:%S" in English.
CString FormatLogTime();
