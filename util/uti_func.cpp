/*
 * Compares doubles by their difference against one tolerance, and builds folder paths that end in
 * a separator.
 */
#include "util/uti_func.h"

#include <cmath>

#include "platform/win/shell.h"

namespace {
// The native path separator, which AddBackslash appends.
constexpr WCHAR kPathSeparator = u'/';
}  // namespace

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
  // This value stays if either shell call fails, and the separator then makes it "./".
  CString folder(u".");
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &pidl)) && pidl) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(pidl, path)) folder = path;
    // The caller owns the id list the shell allocated, so it is freed even when no path came from
    // it.
    ILFree(pidl);
  }
  AddBackslash(folder);
  return folder;
}
