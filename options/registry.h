// CRegistry: the option store. Options and remembered state live in the current user's registry
// below "software\<company>", in a section key per option set; the companion reads and writes
// the same keys from its own process. Nothing is cached: every read and write opens its section
// afresh and closes it again, so a value the companion changed takes effect at the next read.
//
// Whole numbers are REG_DWORD; texts REG_SZ with their terminator; real numbers REG_SZ in "%g"
// form (GetProfileDouble/WriteProfileDouble). No failure is reported to the user: a read that
// cannot open its section or find its value gives the caller's default, a failed write leaves the
// previous value and returns FALSE.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/win/registry.h"

// Section names.
inline constexpr const WCHAR* kGlobalSection = u"Quillgrid";
inline constexpr const WCHAR* kCurrentOptionsSection = u"Quillgrid\\CurrentOptions";
inline constexpr const WCHAR* kCompanyKey = u"Tarvo";

class CRegistry {
 public:
  // Stores the root key and company key name used by every later call (process-wide).
  static void SetRegistryKey(HKEY root, LPCWSTR company);

  static UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
  static CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = u"");
  static BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
  // With a null text deletes the entry; with a null entry deletes the whole section key.
  static BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);

  // Real numbers stored as "%g" text; text that does not parse reads as 0.
  static double GetProfileDouble(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultText);
  static BOOL WriteProfileDouble(LPCWSTR section, LPCWSTR entry, double value);

  // The section an import reads its options from: the current-options section when FuncState
  // is 1 and UseGlobalOption is 0, or when FuncState is 2; the global section otherwise.
  static CString GetImportSection(int funcState);
  // The section the options sheet edits: the current-options section only when FuncState is 1
  // and UseGlobalOption is 0.
  static CString GetSheetSection(int funcState);

 private:
  // Opens (creating when missing) the section key; null when the store cannot be opened.
  static HKEY OpenSection(LPCWSTR section);
};
