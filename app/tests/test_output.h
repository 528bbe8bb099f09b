// Where a test of the programs writes, and what it finds there: a folder of its own below the
// isolated environment (companion/tests/isolation.h), named after the running test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/tests/isolation.h"

namespace qg::test {

// out/<test name> below the isolated environment, created, with the folder `sub` inside it when
// one is named.
inline std::filesystem::path TestDir(const char* sub = nullptr) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path d = IsolatedEnvironment::Root() / "out" / info->name();
  std::filesystem::create_directories(sub ? d / sub : d);
  return d;
}

// The names of the entries of dir, sorted.
inline std::vector<std::string> Files(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qg::test
