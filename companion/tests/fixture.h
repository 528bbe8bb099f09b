// A small import with a bit of everything, for the output tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "records.h"

namespace qg::companion::test {

// A valid 1 x 1 PNG.
inline const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47, 0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

inline void WriteTinyPng(const std::string& path) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng);
}

// A fresh temporary folder named after the running test.
inline std::filesystem::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path d = std::filesystem::temp_directory_path() /
                            ("qg_companion_" + std::string(info->test_suite_name()) + "_" +
                             info->name() + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// 3 x 3 cells: a header row with a merged title over two columns, borders all round, a filled
// and a patterned cell, CJK text, a number aligned right, and four shapes including a picture.
// Each text fits its cell (the wrapped one in two lines), so each is drawn whole.
inline void FeedRichImport(CompanionSession& s, const std::string& picture) {
  auto cells = Grid({20, 15, 30}, {84, 48, 48});
  for (auto& c : cells)
    for (BorderEdge* e : {&c->edgeLeft, &c->edgeTop, &c->edgeRight, &c->edgeBottom})
      *e = BorderEdge{1, 2, 0, 0, {}};
  cells[0]->dMergeWidth = 132;  // A1:B1 merged
  cells[1]->dMergeWidth = 132;
  SetField(cells[0]->szText, u"Title 表題 \\{x\\}");
  cells[0]->nHAlign = -4108;
  cells[0]->bBold = 1;
  cells[0]->edgeBottom = BorderEdge{-4119, 4, 0, 0, {}};
  cells[3]->edgeBottom = BorderEdge{-4115, -4138, 0x0000FF, 0, {}};
  SetField(cells[3]->szText, u"日本語テキスト");
  SetField(cells[3]->szFontName, u"Noto Sans CJK JP");
  SetField(cells[4]->szText, u"1234.5");
  cells[4]->nHAlign = -4152;
  cells[4]->nFillColorIndex = 6;
  cells[4]->crFillColor = 0x0000FFFF;
  cells[5]->nFillColorIndex = 3;
  cells[5]->crFillColor = 0x00CCFFCC;
  cells[5]->nPattern = -4125;
  cells[5]->crPatternColor = 0x00008000;
  SetField(cells[6]->szText, u"Hello world, wrapped");
  cells[6]->bWrapText = 1;
  SetField(cells[6]->szFontRuns, u"Calibri|b0|i0|s0|4:Calibri|b1|i0|s0|10:Arial|b0|i1|s2|19");
  cells[7]->nOrientation = -4171;
  SetField(cells[7]->szText, u"Up");
  cells[8]->diagonalDown = BorderLine{1, 2, 0};

  std::vector<std::unique_ptr<ShapeRecord>> shapes;
  auto rect = MakeShape(1, 5, 10, 60, 80, 30);
  rect->nFillVisible = -1;
  rect->crFillColor = 0x00FFCC99;
  SetField(rect->szText, u"Box {1}");
  SetField(rect->szFontName, u"Arial");
  rect->dFontSize = 9;
  shapes.push_back(std::move(rect));
  auto oval = MakeShape(1, 9, 100, 60, 40, 20);
  oval->dRotation = 30;
  shapes.push_back(std::move(oval));
  auto line = MakeShape(9, -2, 0, 0, 50, 25);
  line->nEndArrowStyle = 2;
  shapes.push_back(std::move(line));
  auto pic = MakeShape(13, 1, 20, 10, 30, 30);
  SetField(pic->szPicturePath, std::u16string(picture.begin(), picture.end()));
  shapes.push_back(std::move(pic));
  auto check = MakeShape(8, -2, 120, 10, 60, 12);
  check->nFormControlType = 1;
  check->nValue = 1;
  SetField(check->szText, u"Option");
  shapes.push_back(std::move(check));
  Feed(s, 3, 3, cells, shapes);
}

}  // namespace qg::companion::test
