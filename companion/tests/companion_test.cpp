#include <filesystem>

#include <gtest/gtest.h>

#include "companion/companion.h"
#include "fixture.h"

namespace qg::companion {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(WriteImportOutputs, WritesOnlyCompletedImports) {
  const fs::path dir = TestDir();
  OutputRequest req;
  req.dxfPath = (dir / "t.dxf").string();
  req.previewPath = (dir / "t.png").string();
  req.preview.maxPixels = 200;

  CompanionSession s;
  auto cells = Grid({15}, {48, 48});
  Feed(s, 1, 3, cells, {}, /*done=*/false);  // the add-in stopped after two of three cells
  OutputResult r = WriteImportOutputs(s, DrawingOptions{}, req);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("IMPORT_DONE"), std::string::npos);
  EXPECT_FALSE(fs::exists(req.dxfPath));

  s.HandleMessage(Signal(1));
  r = WriteImportOutputs(s, DrawingOptions{}, req);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::exists(req.dxfPath));
  EXPECT_TRUE(fs::exists(req.previewPath));
  EXPECT_EQ(r.stats.incompleteTables, 1u);
  ASSERT_EQ(r.notes.size(), 1u);

  CompanionSession empty;
  empty.HandleMessage(Signal(1));
  EXPECT_FALSE(WriteImportOutputs(empty, DrawingOptions{}, req).ok);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qg::companion
