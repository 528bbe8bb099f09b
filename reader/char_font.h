// CCharFont: the font of one run of characters of a cell, as the font run list carries it.
//
// Runs are split only by what the companion can show per run: the font name (compared without
// regard to case), bold, italic, the script and, in a cell whose sizes differ, the size (0 in
// the others, so that it neither splits runs nor is written). Colour, underline and
// strike-through take no part. m_nEnd is the 0-based index, in the escaped text, of the last unit counted so far; it
// runs on across runs, so assignment leaves it alone.
#pragma once

#include "platform/mfc/cstring.h"

class CCharFont {
 public:
  CCharFont() = default;
  CCharFont(const CCharFont&) = default;
  virtual ~CCharFont() = default;

  // Copies the name, bold, italic, script and size; m_nEnd stays as it is.
  CCharFont& operator=(const CCharFont& other);

  // Same name without regard to case, both or neither bold, both or neither italic, same script,
  // same size. m_nEnd takes no part.
  bool operator==(const CCharFont& other) const;
  bool operator!=(const CCharFont& other) const { return !(*this == other); }

  // "%s|b%d|i%d|s%d|h%g|%d": name, bold 1 or 0, italic 1 or 0, script, size in points, m_nEnd.
  // Without a size (m_dSize 0) the size item is left out: "%s|b%d|i%d|s%d|%d".
  CString FormatRun() const;

  CString m_strName;
  BYTE m_bBold = 0;
  BYTE m_bItalic = 0;
  LONG m_nEnd = -1;
  LONG m_nScript = 0;  // 0 normal, 1 subscript, 2 superscript
  double m_dSize = 0;  // points; 0 when not known
};

// The font run list of one cell, written straight into its fixed field: runs joined by ":",
// nothing after the last. A run that does not fit (with its ":" and the terminator) is left out,
// and so is every run after it, so a long list is cut at a run boundary and stays well formed.
class CFontRunList {
 public:
  // field: the record's szFontRuns (units long, terminator included), zero on entry.
  CFontRunList(WCHAR* field, std::size_t units) noexcept : m_field(field), m_units(units) {}
  template <std::size_t N>
  explicit CFontRunList(WCHAR (&field)[N]) noexcept : CFontRunList(field, N) {}

  // Appends the run's FormatRun text; false (and nothing written) when it no longer fits.
  bool Append(const CCharFont& run);

  std::size_t Length() const noexcept { return m_length; }
  bool Full() const noexcept { return m_full; }

 private:
  WCHAR* m_field;
  std::size_t m_units;
  std::size_t m_length = 0;
  bool m_full = false;
};
