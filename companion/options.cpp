#include "companion/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "companion/dxf_version.h"

namespace qg::companion {
namespace {

// Excel points per drawing unit of the scale table rows 1..31.
constexpr double kScaleTable[] = {
    0,    1,    2,   4,   8,   10,  16,  20, 30, 40, 50,   100, 0.5, 0.25, 0.125, 0.1,
    0.01, 1536, 768, 384, 192, 128, 96,  64, 48, 32, 24, 16, 12,  4,   2,     1};

}  // namespace

std::optional<double> ScaleTablePointsPerUnit(int index) {
  if (index < 1 || index >= int(std::size(kScaleTable))) return std::nullopt;
  return kScaleTable[index];
}

double TextRatio(const DrawingOptions& o) {
  if (auto f = ScaleTablePointsPerUnit(o.FontScaleIndex)) return 1.0 / *f;
  return o.FontDrawingUnits / o.FontExcelPoints;
}

double CellRatio(const DrawingOptions& o) {
  if (o.CellScaleOpt != 1) return TextRatio(o);
  if (auto f = ScaleTablePointsPerUnit(o.CellScaleIndex)) return 1.0 / *f;
  return o.CellDrawingUnits / o.CellExcelPoints;
}

double TextHeightRatio(const DrawingOptions& o) {
  return o.FontScaleOpt == 1 ? TextRatio(o) : CellRatio(o);
}

double ParseOptionReal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

double OptionSource::Double(const std::string& name, double def) const {
  auto s = GetString(name);
  return s ? ParseOptionReal(*s) : def;
}

std::optional<std::int64_t> MapOptionSource::GetInt(const std::string& name) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) return std::nullopt;
  std::int64_t v = 0;
  const std::string& s = it->second;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return std::nullopt;
  return v;
}

std::optional<std::string> MapOptionSource::GetString(const std::string& name) const {
  auto it = m_values.find(name);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

DrawingOptions LoadDrawingOptions(const OptionSource& s, const OptionSource& g) {
  DrawingOptions o;
  const auto i = [](const OptionSource& src, const char* name, int def) {
    return int(src.Int(name, def));
  };
  o.BorderLayer = s.String("BorderLayer", o.BorderLayer);
  o.TextLayer = s.String("TextLayer", o.TextLayer);
  o.AutoShapeLayer = s.String("AutoShapeLayer", o.AutoShapeLayer);
  o.ImageLayer = s.String("ImageLayer", o.ImageLayer);
  o.FillLayer = s.String("FillLayer", o.FillLayer);
  o.LineClrOpt = i(s, "LineClrOpt", o.LineClrOpt);
  o.TextClrOpt = i(s, "TextClrOpt", o.TextClrOpt);
  o.ThinColorIndex = i(s, "ThinColorIndex", o.ThinColorIndex);
  o.ThickColorIndex = i(s, "ThickColorIndex", o.ThickColorIndex);
  o.RegularColorIndex = i(s, "RegularColorIndex", o.RegularColorIndex);
  o.BoldColorIndex = i(s, "BoldColorIndex", o.BoldColorIndex);
  o.FillColorByLayer = i(s, "FillColorByLayer", o.FillColorByLayer);

  o.TableObjOpt = i(s, "TableObjOpt", o.TableObjOpt);
  o.BorderObjOpt = i(s, "BorderObjOpt", o.BorderObjOpt);
  o.UseFontOpt = i(s, "UseFontOpt", o.UseFontOpt);
  o.TextObjOpt = i(s, "TextObjOpt", o.TextObjOpt);
  o.TableHasTitle = i(s, "TableHasTitle", o.TableHasTitle);
  o.TableHasHeader = i(s, "TableHasHeader", o.TableHasHeader);
  o.ApplyTableStyleTextAlign = i(s, "ApplyTableStyleTextAlign", o.ApplyTableStyleTextAlign);
  o.ImportObj = i(s, "ImportObj", o.ImportObj);

  o.CellScaleOpt = i(s, "CellScaleOpt", o.CellScaleOpt);
  o.CellScaleIndex = i(s, "CellScaleIndex", o.CellScaleIndex);
  o.CellDrawingUnits = s.Double("CellDrawingUnits", o.CellDrawingUnits);
  o.CellExcelPoints = s.Double("CellExcelPoints", o.CellExcelPoints);
  o.FontScaleOpt = i(s, "FontScaleOpt", o.FontScaleOpt);
  o.FontScaleIndex = i(s, "FontScaleIndex", o.FontScaleIndex);
  o.FontDrawingUnits = s.Double("FontDrawingUnits", o.FontDrawingUnits);
  o.FontExcelPoints = s.Double("FontExcelPoints", o.FontExcelPoints);
  // A zero or negative ratio (hand-edited registry) would collapse or mirror the drawing.
  if (!(o.CellDrawingUnits > 1e-6) || !(o.CellExcelPoints > 1e-6)) {
    o.CellDrawingUnits = 1;
    o.CellExcelPoints = 72;
  }
  if (!(o.FontDrawingUnits > 1e-6) || !(o.FontExcelPoints > 1e-6)) {
    o.FontDrawingUnits = 1;
    o.FontExcelPoints = 72;
  }

  o.RotationDegree = s.Double("RotationDegree", o.RotationDegree);
  o.PicturesFolder = g.String("PicturesFolder", o.PicturesFolder);
  o.LinkPathType = i(g, "LinkPathType", o.LinkPathType);
  if (auto v = s.GetInt("InsertionPointType"))
    o.InsertionPointType = int(*v);
  else
    o.InsertionPointType = i(g, "InsertionPointType", o.InsertionPointType);
  o.HasShiftChar = i(g, "HasShiftChar", o.HasShiftChar);
  o.ShiftChar = g.String("ShiftChar", o.ShiftChar);
  o.ShiftPoints = g.Double("ShiftPoints", o.ShiftPoints);
  o.OnlyPrintArea = i(s, "OnlyPrintArea", o.OnlyPrintArea);
  o.UseRangeName = i(s, "UseRangeName", o.UseRangeName);
  o.EmbedWorkbook = i(g, "EmbedWorkbook", o.EmbedWorkbook);
  o.LineSpacing = s.Double("LineSpacing", o.LineSpacing);
  o.CurDrawingFolder = g.String("CurDrawingFolder", o.CurDrawingFolder);
  o.DxfVersion = i(g, "DxfVersion", o.DxfVersion);
  if (!IsDxfVersion(o.DxfVersion)) o.DxfVersion = kDefaultDxfVersion;
  return o;
}

}  // namespace qg::companion
