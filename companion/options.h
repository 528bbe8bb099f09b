// The drawing options the companion reads, with their defaults, and where they come from.
//
// Every member carries the option's registry name. DrawingOptions{} holds the defaults a fresh
// user profile gives. LoadDrawingOptions fills the struct from two OptionSources: the active
// section (for the section-bound options) and the global section (for the global ones); a later
// registry-backed source plugs in there, tests use MapOptionSource.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/import_obj.h"
#include "companion/dxf_version.h"

namespace qg::companion {

struct DrawingOptions {
  // Layer & Color. Layer names are UTF-8; empty or containing "*" means layer "0".
  std::string BorderLayer, TextLayer, AutoShapeLayer, ImageLayer, FillLayer;
  int LineClrOpt = 1;         // 0 ByLayer, 1 the Excel colour, 2 by lineweight
  int TextClrOpt = 1;         // 0 ByLayer, 1 the Excel colour, 2 by font style
  int ThinColorIndex = 0;     // stored colour index: the ACI number (1..256, 256 = ByLayer)
  int ThickColorIndex = 0;
  int RegularColorIndex = 0;
  int BoldColorIndex = 0;
  int FillColorByLayer = 0;   // 1: fills ByLayer

  // Object & Font Map.
  int TableObjOpt = 0;        // 0 anonymous block, 1 table object
  int BorderObjOpt = 0;       // 0 polylines, 1 lines
  int UseFontOpt = 1;         // 0 the drawing's standard style, 1 Excel's fonts
  int TextObjOpt = 0;         // 0 MTEXT, 1 TEXT
  int TableHasTitle = 1;
  int TableHasHeader = 1;
  int ApplyTableStyleTextAlign = 0;
  int ImportObj = kImportObjDefault;

  // Scale.
  int CellScaleOpt = 1;       // 0 cells follow the text ratio, 1 cells use their own ratio
  int CellScaleIndex = 0;     // row of the scale table, 0 = the custom ratio
  double CellDrawingUnits = 1;
  double CellExcelPoints = 72;
  int FontScaleOpt = 0;       // 0 text heights follow the cell ratio, 1 their own ratio
  int FontScaleIndex = 0;
  double FontDrawingUnits = 1;
  double FontExcelPoints = 72;

  // Other.
  double RotationDegree = 0;
  std::string PicturesFolder;
  int LinkPathType = 0;       // 0 full path, 1 relative to the drawing, 2 file name only
  int InsertionPointType = 0; // 0 left top, 1 right top, 2 left bottom, 3 right bottom
  int HasShiftChar = 0;
  std::string ShiftChar = "gjqpy";
  double ShiftPoints = 0;
  int OnlyPrintArea = 0;
  int UseRangeName = 0;
  int EmbedWorkbook = 0;
  double LineSpacing = -1.16; // the sign is the Paragraph switch: > 0 on

  // The companion's own, in the global section: the DXF version of the drawings (REG_DWORD 2000,
  // 2004, 2007, 2010, 2013 or 2018); any other value gives the default.
  int DxfVersion = kDefaultDxfVersion;

  // State the companion keeps.
  std::string CurDrawingFolder;

  bool Has(int importBit) const { return (ImportObj & importBit) != 0; }
  bool Paragraph() const { return LineSpacing > 0; }
};

// Excel points per drawing unit of row `index` of the scale table (1..31), or nullopt for row 0
// (custom) and rows that do not exist.
std::optional<double> ScaleTablePointsPerUnit(int index);

// Drawing units per Excel point for cell geometry, after the CellScaleOpt rule.
double CellRatio(const DrawingOptions& o);
// Drawing units per font point for text heights, after the FontScaleOpt rule.
double TextHeightRatio(const DrawingOptions& o);
// The text ratio alone: FontDrawingUnits / FontExcelPoints or the chosen scale row.
double TextRatio(const DrawingOptions& o);

// A place to read named option values from: a registry section, a map, a file.
class OptionSource {
 public:
  virtual ~OptionSource() = default;
  // The stored value, or nullopt when the name is missing.
  virtual std::optional<std::int64_t> GetInt(const std::string& name) const = 0;
  virtual std::optional<std::string> GetString(const std::string& name) const = 0;

  std::int64_t Int(const std::string& name, std::int64_t def) const {
    return GetInt(name).value_or(def);
  }
  std::string String(const std::string& name, const std::string& def) const {
    return GetString(name).value_or(def);
  }
  // A real number stored as text; text that does not parse reads as 0, a missing value as def.
  double Double(const std::string& name, double def) const;
};

// An OptionSource over a map of texts; GetInt parses the text as a decimal integer.
class MapOptionSource : public OptionSource {
 public:
  MapOptionSource() = default;
  explicit MapOptionSource(std::map<std::string, std::string> values) : m_values(std::move(values)) {}
  void Set(const std::string& name, const std::string& value) { m_values[name] = value; }
  std::optional<std::int64_t> GetInt(const std::string& name) const override;
  std::optional<std::string> GetString(const std::string& name) const override;

 private:
  std::map<std::string, std::string> m_values;
};

// Reads every option: section-bound ones from `active`, global ones from `global`.
// InsertionPointType is taken from the active section when it is there, else from the global one.
// Ratios that are not positive fall back to their defaults (1 drawing unit = 72 points).
DrawingOptions LoadDrawingOptions(const OptionSource& active, const OptionSource& global);

// Parses text the way the option store reads real numbers: leading number, locale-independent;
// no number gives 0.
double ParseOptionReal(const std::string& text);

}  // namespace qg::companion
