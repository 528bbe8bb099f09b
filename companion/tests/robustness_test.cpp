// Hostile records: random bytes with a valid size field must decode, build and write.
#include <random>

#include <gtest/gtest.h>

#include "companion/build.h"
#include "companion/dxf_writer.h"
#include "companion/text.h"
#include "records.h"

namespace qg::companion {
namespace {

using namespace test;

TEST(Robustness, RandomRecordsBuildAndWrite) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 20; ++round) {
    CompanionSession s;
    s.HandleMessage(TableSize(3, 4));
    for (int k = 0; k < 16; ++k) {
      const bool cell = k < 12;
      std::vector<std::uint8_t> b(cell ? kCellRecordSize : kShapeRecordSize);
      for (auto& x : b) x = std::uint8_t(rng());
      // Mostly zero strings with random bytes here and there, as a damaged record might be.
      if (round % 2)
        for (std::size_t i = 200; i < b.size(); ++i)
          if (rng() % 8) b[i] = 0;
      const std::uint32_t size = std::uint32_t(b.size());
      std::memcpy(b.data(), &size, 4);
      s.HandleMessage(LinkMessage{kLinkCopyDataMessage, 0, 0, b});
    }
    s.HandleMessage(Signal(1));
    ASSERT_EQ(s.Tables().size(), 1u);
    ASSERT_EQ(s.Tables()[0].cells.size(), 12u);
    for (int opt = 0; opt < 4; ++opt) {
      DrawingOptions o;
      o.DxfVersion = opt < 2 ? 2000 : 2013;
      o.BorderObjOpt = opt % 2;
      o.TextObjOpt = opt % 2;
      o.UseFontOpt = 1 - opt % 2;
      o.ImportObj = 0x7FF;
      const Drawing d = BuildDrawing(s, o);
      const std::string dxf = DxfText(d);
      for (const char* bad : {"\nnan\n", "\n-nan\n", "\ninf\n", "\n-inf\n"})
        EXPECT_EQ(dxf.find(bad), std::string::npos) << bad;
      // Every line is printable ASCII (2000) or valid UTF-8 without control characters (from
      // 2007 on): nothing raw reaches the file.
      if (o.DxfVersion == 2000) {
        for (unsigned char c : dxf) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
      } else {
        for (unsigned char c : dxf) ASSERT_TRUE(c == '\n' || c >= 0x20) << int(c);
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(dxf)), dxf);  // survives the round trip: valid UTF-8
      }
    }
  }
}

}  // namespace
}  // namespace qg::companion
