#include "util/uti_func.h"

#include <cmath>

#include "platform/win/shell.h"

bool CUtiFunc::IsEqual(double a, double b) { return std::fabs(a - b) < kTolerance; }
bool CUtiFunc::IsGreater(double a, double b) { return a - b > kTolerance; }
bool CUtiFunc::IsGreaterOrEqual(double a, double b) { return a - b > -kTolerance; }
bool CUtiFunc::IsLess(double a, double b) { return b - a > kTolerance; }
bool CUtiFunc::IsLessOrEqual(double a, double b) { return b - a > -kTolerance; }

void CUtiFunc::AddBackslash(CString& path) {
  const int n = path.GetLength();
  if (n == 0 || path[n - 1] != kPathSeparator) path += kPathSeparator;
}

CString CUtiFunc::GetMyDocumentsFolder() {
  std::u16string folder = GetDocumentsFolder();
  CString path(folder.empty() ? std::u16string(u".") : folder);
  AddBackslash(path);
  return path;
}
