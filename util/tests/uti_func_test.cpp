/*
 * Checks the comparisons inside, outside and exactly at the tolerance, the separator helper on
 * unfinished, finished and empty paths, and the documents folder against a temporary home
 * directory.
 */
#include "util/uti_func.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace {

TEST(UtiFunc, ComparisonsUseAStrictTolerance) {
  EXPECT_TRUE(CUtiFunc::IsEqual(1.0, 1.0000005));
  EXPECT_FALSE(CUtiFunc::IsEqual(1.0, 1.00001));
  // The gap of 0.0000005 is half the tolerance, so the larger value does not count as greater.
  EXPECT_FALSE(CUtiFunc::IsGreater(1.0000005, 1.0));
  EXPECT_TRUE(CUtiFunc::IsGreater(1.00001, 1.0));
  // Here b - a is -0.0000005, still above -0.000001, so a slightly larger a passes.
  EXPECT_TRUE(CUtiFunc::IsLessOrEqual(0.0000005, 0.0));
  EXPECT_FALSE(CUtiFunc::IsLessOrEqual(0.00001, 0.0));
  EXPECT_TRUE(CUtiFunc::IsGreaterOrEqual(-0.0000005, 0.0));
  EXPECT_TRUE(CUtiFunc::IsLess(1.0, 1.00001));
  EXPECT_FALSE(CUtiFunc::IsLess(1.0, 1.0000005));
  // Exactly the tolerance apart: neither equal nor greater.
  EXPECT_FALSE(CUtiFunc::IsEqual(0.0, 0.000001));
  EXPECT_FALSE(CUtiFunc::IsGreater(0.000001, 0.0));
  EXPECT_FALSE(CUtiFunc::IsLess(0.0, 0.000001));
}

TEST(UtiFunc, AddBackslashAppendsTheSeparatorOnce) {
  CString path(u"dir");
  CUtiFunc::AddBackslash(path);
  EXPECT_EQ(path, CString(u"dir/"));
  // The path now ends with the separator, so this second call must change nothing.
  CUtiFunc::AddBackslash(path);
  EXPECT_EQ(path, CString(u"dir/"));
  CString empty;
  CUtiFunc::AddBackslash(empty);
  EXPECT_EQ(empty, CString(u"/"));
}

TEST(UtiFunc, DocumentsFolderEndsWithTheSeparator) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path home = fs::temp_directory_path() / ("qg-home-" + std::to_string(getpid()));
  fs::create_directories(home / "Documents");
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  CString folder = CUtiFunc::GetMyDocumentsFolder();
  EXPECT_EQ(folder, CString((home / "Documents").string().c_str()) + u"/");
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(home);
}

}  // namespace
