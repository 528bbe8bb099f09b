// CArchive and CArchiveException: the framework's binary serialisation over a CFile, for the
// parts a settings file needs: 32-bit integers, 64-bit doubles (IEEE-754) and strings, all
// little-endian.
//
// Strings as written: the Unicode tag FF FE FF (the byte 0xFF, then the 16-bit 0xFFFE), then the
// length in characters — one byte below 0xFF; else 0xFF and 16 bits below 0xFFFE; else 0xFF,
// 0xFFFF and 32 bits — then the UTF-16LE characters without terminator. Read back as well: the
// tagless form of older files (the same length prefix counting bytes of 8-bit text, taken in the
// ANSI code page of the user's language: Shift-JIS for Japanese, else Windows-1252).
//
// Reading past the end throws CArchiveException(endOfFile), before anything is allocated for a
// length the file cannot hold. Errors of the file itself come as CFileException.
#pragma once

#include "platform/mfc/file.h"

class CArchiveException {
 public:
  enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  CArchiveException(int cause = none, LPCWSTR fileName = nullptr) : m_cause(cause), m_strFileName(fileName) {}

  // The framework's message for the cause, naming the file.
  CString GetErrorMessage() const;
  int ReportError(UINT type = 0x30) const;

  int m_cause;
  CString m_strFileName;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode);
  // Flushes nothing: every write goes to the file at once.
  void Close() {}

  BOOL IsLoading() const { return m_bLoading; }
  BOOL IsStoring() const { return !m_bLoading; }
  CFile* GetFile() const { return m_pFile; }

  CArchive& operator<<(int value);
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(double value);
  CArchive& operator<<(const CString& value);
  CArchive& operator>>(int& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(CString& value);

  // Raw bytes; reading fewer than count is endOfFile.
  void Write(const void* buffer, UINT count);
  void ReadExactly(void* buffer, UINT count);

 private:
  void CheckMode(bool loading) const;
  std::uint32_t ReadU32();
  std::uint16_t ReadU16();
  BYTE ReadU8();
  void WriteU32(std::uint32_t v);
  void WriteU16(std::uint16_t v);
  void WriteU8(BYTE v);
  // Fails with endOfFile when fewer than bytes remain (when the file knows its length).
  void Need(ULONGLONG bytes);

  CFile* m_pFile;
  bool m_bLoading;
};
