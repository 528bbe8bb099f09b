#include "reader/char_font.h"

#include <cstring>

CCharFont& CCharFont::operator=(const CCharFont& other) {
  if (this != &other) {
    m_strName = other.m_strName;
    m_bBold = other.m_bBold;
    m_bItalic = other.m_bItalic;
    m_nScript = other.m_nScript;
    m_dSize = other.m_dSize;
  }
  return *this;
}

bool CCharFont::operator==(const CCharFont& other) const {
  return (m_bBold != 0) == (other.m_bBold != 0) && (m_bItalic != 0) == (other.m_bItalic != 0) &&
         m_nScript == other.m_nScript && m_dSize == other.m_dSize &&
         m_strName.CompareNoCase(other.m_strName) == 0;
}

CString CCharFont::FormatRun() const {
  CString text;
  if (m_dSize > 0)
    text.Format(u"%s|b%d|i%d|s%d|h%g|%d", m_strName, m_bBold ? 1 : 0, m_bItalic ? 1 : 0, m_nScript, m_dSize, m_nEnd);
  else
    text.Format(u"%s|b%d|i%d|s%d|%d", m_strName, m_bBold ? 1 : 0, m_bItalic ? 1 : 0, m_nScript, m_nEnd);
  return text;
}

bool CFontRunList::Append(const CCharFont& run) {
  if (m_full) return false;
  const CString text = run.FormatRun();
  // A NUL (in a font's name) would end the field inside the run: it is left out like a run that
  // does not fit.
  if (text.Find(u'\0') >= 0) {
    m_full = true;
    return false;
  }
  const std::size_t separator = m_length > 0 ? 1 : 0;
  const std::size_t n = static_cast<std::size_t>(text.GetLength());
  // The run, its separator and the terminator must all lie inside the field.
  if (m_length + separator + n + 1 > m_units) {
    m_full = true;
    return false;
  }
  if (separator) m_field[m_length++] = u':';
  std::memcpy(m_field + m_length, text.GetString(), n * sizeof(WCHAR));
  m_length += n;
  m_field[m_length] = 0;
  return true;
}
