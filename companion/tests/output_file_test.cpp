#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "companion/output_file.h"
#include "fixture.h"

namespace qg::companion {
namespace {

using test::TestDir;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

bool NoTemporaryLeft(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".part") != std::string::npos) return false;
  return true;
}

// What is in the way decides how the file goes in; each case must end like a rename: the new
// file under the name, the old file untouched for anyone still holding it, no temporary left.
TEST(ReplaceWithTemporary, PutsTheFileInPlaceWhateverWasThere) {
  const fs::path dir = TestDir();
  std::string error;

  // Nothing there yet.
  const fs::path fresh = dir / "fresh.dxf";
  Put(TemporaryPathFor(fresh.string()), "new");
  ASSERT_TRUE(ReplaceWithTemporary(TemporaryPathFor(fresh.string()), fresh.string(), &error)) << error;
  EXPECT_EQ(Slurp(fresh), "new");

  // A file there: replaced; a second link to the old file still reads the old content, so the
  // old file was not written over, and it is gone from the folder.
  const fs::path old = dir / "old.dxf", other = dir / "other-link";
  Put(old, "previous drawing");
  fs::create_hard_link(old, other);
  Put(TemporaryPathFor(old.string()), "next drawing");
  ASSERT_TRUE(ReplaceWithTemporary(TemporaryPathFor(old.string()), old.string(), &error)) << error;
  EXPECT_EQ(Slurp(old), "next drawing");
  EXPECT_EQ(Slurp(other), "previous drawing");
  EXPECT_EQ(fs::hard_link_count(other), 1u);

  // A symbolic link there: the link itself is replaced, its target left alone.
  const fs::path target = dir / "target.dxf", link = dir / "link.dxf";
  Put(target, "target");
  fs::create_symlink(target, link);
  Put(TemporaryPathFor(link.string()), "through link");
  ASSERT_TRUE(ReplaceWithTemporary(TemporaryPathFor(link.string()), link.string(), &error)) << error;
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(link), "through link");
  EXPECT_EQ(Slurp(target), "target");

  // A folder there: an error naming both, the folder kept, the temporary removed.
  const fs::path folder = dir / "folder.dxf";
  fs::create_directories(folder / "inside");
  Put(TemporaryPathFor(folder.string()), "lost");
  EXPECT_FALSE(ReplaceWithTemporary(TemporaryPathFor(folder.string()), folder.string(), &error));
  EXPECT_NE(error.find("folder.dxf"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder / "inside"));

  EXPECT_TRUE(NoTemporaryLeft(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
