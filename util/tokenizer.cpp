/*
 * Each NextToken call resumes at m_nPos, skips delimiters, then takes the characters up to the
 * next one.
 */
#include "util/tokenizer.h"

CTokenizer::CTokenizer(const CString& source, const CString& delimiters)
    : m_source(source), m_delimiters(delimiters) {}

bool CTokenizer::IsDelimiter(WCHAR c) const { return m_delimiters.Find(c) >= 0; }

bool CTokenizer::NextToken(CString& token) {
  token.Empty();
  const int length = m_source.GetLength();
  while (m_nPos < length && IsDelimiter(m_source[m_nPos])) ++m_nPos;
  if (m_nPos >= length) return false;
  const int start = m_nPos;
  while (m_nPos < length && !IsDelimiter(m_source[m_nPos])) ++m_nPos;
  // For "a||b|" the second call has start 3 and m_nPos 4, giving "b".
  token = m_source.Mid(start, m_nPos - start);
  return true;
}
