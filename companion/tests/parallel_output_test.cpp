// The drawing and its DXF text are the same, byte for byte, however many threads make them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "companion/build.h"
#include "companion/build_internal.h"
#include "companion/dxf_writer.h"
#include "companion/parallel.h"
#include "fixture.h"

namespace qg::companion {
namespace {

using namespace test;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Checks the handles of a DXF text: every object has one of its own, they are 1 .. $HANDSEED - 1
// with none left out, and the entities of each block take them in the order they are written.
void ExpectSoundHandles(const std::string& dxf) {
  std::vector<std::pair<int, std::string>> tags;
  for (std::size_t pos = 0; pos < dxf.size();) {
    const std::size_t a = dxf.find('\n', pos), b = dxf.find('\n', a + 1);
    if (a == std::string::npos || b == std::string::npos) break;
    tags.emplace_back(std::stoi(dxf.substr(pos, a - pos)), dxf.substr(a + 1, b - a - 1));
    pos = b + 1;
  }
  unsigned long seed = 0, previousEntity = 0;
  std::vector<char> used;
  bool nextIsSeed = false, inBlocks = false;
  std::string type;
  for (const auto& [code, value] : tags) {
    if (code == 0) type = value;
    if (code == 2 && type == "SECTION") inBlocks = value == "BLOCKS";
    if (code == 9) nextIsSeed = value == "$HANDSEED";
    if (code != 5 && code != 105) continue;
    const unsigned long h = std::stoul(value, nullptr, 16);
    if (nextIsSeed) {
      seed = h;
      used.assign(seed, 0);
      nextIsSeed = false;
      continue;
    }
    ASSERT_GT(h, 0u);
    ASSERT_LT(h, seed) << type;
    ASSERT_FALSE(used[h]) << "handle " << value << " used twice";
    used[h] = 1;
    if (inBlocks && type == "BLOCK") previousEntity = h;
    if (inBlocks && type != "BLOCK" && type != "ENDBLK") {
      ASSERT_EQ(h, previousEntity + 1) << type;
      previousEntity = h + (type == "IMAGE" ? 1 : 0);  // its reactor takes the next
    }
  }
  ASSERT_GT(seed, 1u);
  for (unsigned long h = 1; h < seed; ++h) ASSERT_TRUE(used[h]) << "handle " << std::hex << h << " unused";
}

// A block of every kind of entity in turn, long enough for several pieces of the writer, with
// images whose definition exists and some whose does not (they take no handle), so that every
// piece's first handle depends on the images before it.
Drawing EveryKindDrawing(std::size_t entities) {
  Drawing d;
  d.EnsureLayer("0");
  d.EnsureLayer("Borders");
  d.imageDefs.push_back(ImageDef{"pictures/a.png", "", 10, 20});
  d.imageDefs.push_back(ImageDef{"b.jpg", "", 3, 4});
  const StyleId plain = d.Style(EntityStyle{});
  const StyleId dashed = d.Style(EntityStyle{"Borders", 1, 25, "QG_DASH", 0.5});
  d.linetypes.push_back(Linetype{"QG_DASH", "Dashed", {0.1, -0.05}});
  const std::uint32_t pattern = d.Pattern({"QG_GRID", {{0, {0, 0}, {0, 0.1}, {}}, {90, {0, 0}, {-0.1, 0}, {0.2, -0.1}}}});
  Block b;
  b.name = "*U1";
  const std::string longText = "A long text of many words \\Pwith a break, " + std::string(300, 'x') +
                               " and \xE6\x97\xA5\xE6\x9C\xAC (CJK) \\U+ and a caret ^";
  for (std::size_t i = 0; i < entities; ++i) {
    const double x = double(i % 97) * 0.37, y = -double(i / 97) * 0.21;
    const StyleId st = i % 3 ? plain : dashed;
    switch (i % 11) {
      case 0: b.entities.Add(LineEntity{st, {x, y}, {x + 1.0 / 3, y}}); break;
      case 1: b.entities.Add(PolylineEntity{st, i % 2 == 0, d.AddPoints({{x, y}, {x, y - 0.1}, {x + 0.2, y}})}); break;
      case 2: {
        HatchEntity h;
        h.style = st;
        h.solid = i % 4 != 0;
        h.pattern = pattern;
        h.loops = d.AddLoop(std::vector<Vec2>{{x, y}, {x, y - 1}, {x + 1, y - 1}, {x + 1, y}});
        b.entities.Add(h);
        break;
      }
      case 3: {
        MTextEntity m;
        m.style = st;
        m.insert = {x, y};
        m.height = 0.1;
        m.width = i % 2 ? 0 : 1.25;
        m.rotation = i % 5 == 0 ? 90 : 0;
        m.attach = Attach(1 + i % 9);
        m.content = d.AddText(i % 7 == 3 ? longText : "cell " + std::to_string(i));
        b.entities.Add(m);
        break;
      }
      case 4: {
        TextEntity t;
        t.style = st;
        t.insert = t.align = {x, y};
        t.hjust = std::int8_t(i % 3);
        t.text = d.AddText("t\xC3\xA9xt " + std::to_string(i));
        b.entities.Add(t);
        break;
      }
      case 5: b.entities.Add(EllipseEntity{st, {x, y}, {0.5, 0.1}, 0.25, 0, 2 * M_PI}); break;
      case 6: b.entities.Add(ArcEntity{st, {x, y}, 0.05, 0, 90}); break;
      case 7:
      case 8: {
        ImageEntity im;
        im.style = st;
        im.insert = {x, y};
        im.u = {0.01, 0};
        im.v = {0, 0.01};
        im.imageDef = i % 3 == 0 ? 5 : int(i % 2);  // 5: no such definition
        b.entities.Add(im);
        break;
      }
      default: b.entities.Add(LineEntity{plain, {x, y}, {x, y + 1e-13}}); break;
    }
  }
  d.blocks.push_back(std::move(b));
  Block second;
  second.name = "*U2";
  second.entities.Add(LineEntity{plain, {0, 0}, {1, 1}});
  d.blocks.push_back(std::move(second));
  d.modelSpace.Add(InsertEntity{plain, "*U1", {1, 2}, 15, 1});
  d.modelSpace.Add(InsertEntity{plain, "*U2", {0, -10}, 0, 1});
  return d;
}

TEST(ParallelOutput, DxfTextIsTheSameForAnyNumberOfThreads) {
  const Drawing d = EveryKindDrawing(30000);
  const std::string one = DxfText(d, 1);
  // Nothing lost on the way: every entity of the block is there, images with their reactors.
  std::size_t mtexts = 0;
  for (std::size_t i = 0; i < 30000; ++i) mtexts += i % 11 == 3;
  EXPECT_EQ(Count(one, "\n  0\nMTEXT\n"), mtexts);
  const std::size_t images = Count(one, "\n  0\nIMAGE\n");
  EXPECT_GT(images, 1000u);
  EXPECT_EQ(Count(one, "\n  0\nIMAGEDEF_REACTOR\n"), images);
  ExpectSoundHandles(one);
  for (int threads : {2, 3, 8}) {
    const std::string many = DxfText(d, threads);
    ASSERT_EQ(many.size(), one.size()) << threads << " threads";
    EXPECT_TRUE(many == one) << threads << " threads";
  }
  // Through a file too.
  const auto dir = TestDir();
  std::string error;
  ASSERT_TRUE(WriteDxf(d, (dir / "n.dxf").string(), &error, 8)) << error;
  std::ifstream in(dir / "n.dxf", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(file == one);
  std::filesystem::remove_all(dir);
}

// A styled sheet of `rows` x 12 cells: a merged and filled title, bold headers with a thick rule,
// banded fills, a pattern fill, dashed and double borders, diagonals, wrapped texts with font
// runs, rotated and CJK texts, centre-across-selection, a hidden column, and shapes with a
// picture at the end. `jumbled`: every 97th row lies where the third does, as a broken sender
// might place it, so that grid lines far apart in the sequence share their position.
void FeedStyledSheet(CompanionSession& s, int rows, const std::string& picture, bool jumbled = false) {
  const int cols = 12;
  std::vector<double> heights(rows, 15), widths(cols, 48);
  heights[0] = 24;
  widths[5] = 0;  // hidden column
  auto cells = Grid(heights, widths);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      CellRecord& c = *cells[std::size_t(i * cols + j)];
      if (jumbled && i > 2 && i % 97 == 0) c.dTop = cells[std::size_t(2 * cols + j)]->dTop;
      const BorderEdge thin{1, 2, 0, 0, {}};
      c.edgeLeft = c.edgeTop = c.edgeRight = c.edgeBottom = thin;
      if (i == 0) {
        c.dMergeWidth = 4 * 48;  // A1:D1
        c.nFillColorIndex = 37;
        c.crFillColor = 0x00F0CC99;
        c.bBold = 1;
        c.nHAlign = -4108;
        if (j == 0) SetField(c.szText, u"Quarterly figures 四半期");
      } else if (i == 1) {
        c.bBold = 1;
        c.edgeBottom = BorderEdge{1, -4138, 0x00202020, 0, {}};
        SetField(c.szText, u"Column " + std::u16string(1, char16_t(u'A' + j)));
      } else {
        if (i % 3 == 0) {
          c.nFillColorIndex = 15;
          c.crFillColor = 0x00E0E0E0;
        }
        if (i % 17 == 0 && j == 3) {
          c.nFillColorIndex = 6;
          c.crFillColor = 0x0000FFFF;
          c.nPattern = -4125;
          c.crPatternColor = 0x00008000;
        }
        if (j == 2 && i % 5 == 0) {
          c.bWrapText = 1;
          SetField(c.szText, u"Item " + std::u16string(1, char16_t(u'0' + i % 10)) + u"\nsecond line");
          SetField(c.szFontRuns, u"Calibri|b1|i0|s0|6:Arial|b0|i1|s2|18");
        } else if (j % 2 == 1) {
          c.nHAlign = -4152;
          SetField(c.szText, u"1" + std::u16string(std::size_t(i % 4 + 1), u'2') + u".50");
        } else if (j == 4 && i % 7 == 0) {
          c.nOrientation = -4171;
          SetField(c.szText, u"Up");
        } else if (j == 6 && i % 11 == 0) {
          c.nHAlign = 7;  // centre across selection over the empty cells to its right
          SetField(c.szText, u"Spans");
        } else if (j == 7 && i % 11 == 0) {
          c.nHAlign = 7;
        } else if (j != 7 && j != 8) {
          SetField(c.szText, i % 13 == 0 ? u"日本語" : u"North");
        }
        if (i % 9 == 0) c.edgeBottom = BorderEdge{-4115, 2, 0x000000FF, 0, {}};
        if (i % 10 == 0 && j == 8) c.edgeRight = BorderEdge{-4119, 4, 0, 0, {}};
        if (i % 8 == 0 && j == 9) c.diagonalDown = BorderLine{1, 2, 0};
        if (i == 4 && j == 10) {
          c.dMergeWidth = 96;  // K5:L6 merged
          c.dMergeHeight = 30;
        }
        if ((i == 4 || i == 5) && j >= 10) {
          c.dMergeWidth = 96;
          c.dMergeHeight = 30;
        }
      }
    }
  }
  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  auto rect = MakeShape(1, 5, 10, 60, 80, 30);
  rect->nFillVisible = -1;
  rect->crFillColor = 0x00FFCC99;
  SetField(rect->szText, u"Box");
  shapes.push_back(std::move(rect));
  auto pic = MakeShape(13, 1, 20, 10, 30, 30);
  SetField(pic->szPicturePath, std::u16string(picture.begin(), picture.end()));
  shapes.push_back(std::move(pic));
  Feed(s, rows, cols, cells, shapes);
}

// The drawing of one thread building everything in order (one band, one border sink) against
// the drawing cut into bands and passes and built on several threads.
TEST(ParallelOutput, BuiltDrawingIsTheSameForAnyNumberOfThreads) {
  const auto dir = TestDir();
  const std::string picture = (dir / "p.png").string();
  WriteTinyPng(picture);
  CompanionSession regular, jumbled;
  FeedStyledSheet(regular, 500, picture);
  FeedStyledSheet(jumbled, 500, picture, true);
  ASSERT_TRUE(regular.Tables()[0].IsComplete());
  struct Case {
    const char* what;
    const CompanionSession& s;
    int borderObj;
    double cellUnits;  // drawing units per 72 points
  };
  // "tiny" draws so small that a vertical piece is shorter than the joining tolerance and counts
  // as horizontal, "jumbled" has grid lines of different bands in one place: either way the
  // parts' lanes would mix, and the borders are built in one sink.
  const Case cases[] = {{"joined", regular, 0, 1}, {"lines", regular, 1, 1},
                        {"tiny", regular, 0, 1e-12}, {"jumbled", jumbled, 0, 1},
                        {"jumbled lines", jumbled, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CompanionSession& s = c.s;
    DrawingOptions o;
    o.BorderObjOpt = c.borderObj;
    o.CellDrawingUnits = c.cellUnits;
    o.ImportObj |= kImportMaskText | kImportPattern;
    BuildStats refStats;
    const Drawing ref = detail::BuildDrawingSplit(s, o, {}, dir.string(), &refStats,
                                                  {1, std::size_t(-1), false});
    const std::string one = DxfText(ref, 1);
    EXPECT_GT(refStats.texts, 4000u);
    EXPECT_GT(refStats.borderSegments, 10000u);
    EXPECT_GT(refStats.patternFills, 0u);
    EXPECT_EQ(refStats.images, 1u);
    const detail::BuildSplit splits[] = {{8, 8192, true}, {3, 100, true}, {1, 100, true}};
    for (const detail::BuildSplit& split : splits) {
      BuildStats stats;
      const Drawing d = detail::BuildDrawingSplit(s, o, {}, dir.string(), &stats, split);
      const std::string many = DxfText(d, split.threads);
      ASSERT_EQ(many.size(), one.size()) << split.threads << " threads, bands of " << split.bandCells;
      EXPECT_TRUE(many == one) << split.threads << " threads, bands of " << split.bandCells;
      EXPECT_EQ(stats.borderSegments, refStats.borderSegments);
      EXPECT_EQ(stats.fills, refStats.fills);
      EXPECT_EQ(stats.texts, refStats.texts);
      EXPECT_EQ(d.linetypes.size(), ref.linetypes.size());
    }
    EXPECT_TRUE(DxfText(BuildDrawing(s, o, {}, dir.string(), nullptr, 8)) == one);
  }
  std::filesystem::remove_all(dir);
}

TEST(ParallelOutput, OrderedPiecesComeInOrderAndAFailureReachesTheCaller) {
  for (int threads : {1, 2, 8}) {
    std::vector<std::size_t> consumed;
    std::vector<std::size_t> slotOf(100);
    OrderedParallel(
        100, threads, [&](std::size_t i, std::size_t slot) { slotOf[i] = slot * 1000 + i; },
        [&](std::size_t i, std::size_t slot) {
          EXPECT_EQ(slotOf[i], slot * 1000 + i);  // the slot still holds its piece
          consumed.push_back(i);
        });
    ASSERT_EQ(consumed.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(consumed[i], i);

    // A slow consumer: the producers fill every slot and wait for room, never running more than
    // the slots ahead of it, and all of them get to the end.
    std::atomic<std::size_t> produced{0}, done{0}, maxAhead{0};
    OrderedParallel(
        300, threads,
        [&](std::size_t, std::size_t) {
          const std::size_t ahead = ++produced - done.load();
          std::size_t seen = maxAhead.load();
          while (ahead > seen && !maxAhead.compare_exchange_weak(seen, ahead)) {
          }
        },
        [&](std::size_t i, std::size_t) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          EXPECT_EQ(i, done.load());
          ++done;
        });
    EXPECT_EQ(done.load(), 300u);
    EXPECT_LE(maxAhead.load(), OrderedSlots(threads));

    std::vector<std::size_t> before;
    EXPECT_THROW(OrderedParallel(
                     100, threads,
                     [&](std::size_t i, std::size_t) {
                       if (i == 40) throw std::runtime_error("piece 40");
                     },
                     [&](std::size_t i, std::size_t) { before.push_back(i); }),
                 std::runtime_error);
    // What came before the failing piece was consumed, in order; nothing after it.
    ASSERT_LE(before.size(), 40u);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], i);

    std::atomic<int> calls{0};
    EXPECT_THROW(ParallelFor(50, threads,
                             [&](std::size_t i) {
                               ++calls;
                               if (i == 3) throw std::length_error("three");
                             }),
                 std::length_error);
    EXPECT_LE(calls.load(), 50);
  }
}

}  // namespace
}  // namespace qg::companion
