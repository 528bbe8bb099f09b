// CFile, CMemFile and CFileException: binary files as the framework offers them.
//
// Reading opens the file as it is (a folder is refused as accessDenied). Writing (modeCreate |
// modeWrite) goes through an output file of platform/win: the bytes go to a temporary beside the
// target, and Close puts the finished file in place, so a failed or abandoned write leaves the
// file that was there untouched. Failures throw CFileException (Open reports through its
// argument instead); Close of a written file that cannot be put in place throws too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

class CFileException {
 public:
  enum Cause {
    none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
    removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile
  };
  CFileException(int cause = none, long osError = 0, LPCWSTR fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

  // The framework's message for the cause, naming the file ("%1 was not found.", ...).
  CString GetErrorMessage() const;
  // Shows that message in a message box (MB_OK | MB_ICONEXCLAMATION unless given).
  int ReportError(UINT type = 0x30) const;
  // The cause for an errno value.
  static int CauseFromErrno(int err);

  int m_cause;
  long m_lOsError;       // errno
  CString m_strFileName;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
    shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030,
    shareDenyNone = 0x0040, modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
    typeText = 0x4000, typeBinary = 0x8000
  };

  CFile();
  // Opens or throws CFileException.
  CFile(LPCWSTR fileName, UINT openFlags);
  virtual ~CFile();  // an open written file is abandoned (the target stays as it was)
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE with *error filled (when given) on failure. Writing needs modeCreate (and truncates);
  // modeReadWrite and modeNoTruncate are not offered.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // Reads up to count bytes; returns how many (0 at the end).
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // The file's size (for a written file, the bytes written so far).
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  // Closes; a written file is put in place here.
  virtual void Close();
  // Closes without putting a written file in place, never throwing.
  virtual void Abort();

  CString GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_fd >= 0 || m_output != nullptr; }

 protected:
  CString m_strFileName;

 private:
  int m_fd = -1;                     // reading
  struct Output;
  std::unique_ptr<Output> m_output;  // writing
  ULONGLONG m_position = 0;
};

// A file in memory: reads what it was given, collects what is written.
class CMemFile : public CFile {
 public:
  CMemFile() = default;
  explicit CMemFile(std::vector<BYTE> bytes, LPCWSTR name = nullptr);

  BOOL Open(LPCWSTR, UINT, CFileException* = nullptr) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG GetLength() const override { return m_bytes.size(); }
  ULONGLONG GetPosition() const override { return m_position; }
  void Close() override {}
  void Abort() override {}
  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
  std::size_t m_position = 0;
};
