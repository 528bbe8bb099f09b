// CTokenizer: splits a UTF-16 text at any of a set of delimiter characters. Runs of delimiters
// count as one, so leading, trailing and repeated delimiters produce no empty tokens.
#pragma once

#include "platform/mfc/cstring.h"

class CTokenizer {
 public:
  CTokenizer(const CString& source, const CString& delimiters);

  // Gives the next token and true, or an empty token and false when none is left.
  bool NextToken(CString& token);

 private:
  bool IsDelimiter(WCHAR c) const;

  CString m_source;
  CString m_delimiters;
  int m_nPos = 0;
};
