// The workbook model that the Excel stand-in answers from: the workbook's identity (Name, Path,
// FullName), its sheets in order with the active one, defined names (workbook-wide and
// sheet-local, print areas included), the date system, the colour palette and theme colours,
// the styles and the shared text pool. Filled by the xlsx reader or by WorkbookBuilder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/color.h"
#include "host/model/string_pool.h"
#include "host/model/styles.h"
#include "host/model/worksheet.h"

namespace qg::model {

struct DefinedName {
  std::u16string name;      // e.g. "Totals" or the built-in "_xlnm.Print_Area"
  int32_t localSheet = -1;  // 0-based sheet index for a sheet-local name, -1 workbook-wide
  std::u16string refersTo;  // with a leading "=", e.g. "=Sheet1!$A$1:$C$9" (Name.RefersTo)
  bool hidden = false;
  std::u16string comment;
  bool IsBuiltin() const { return name.starts_with(u"_xlnm."); }
};

// The theme's colour scheme in the package's order: dk1, lt1, dk2, lt2, accent1..accent6,
// hlink, folHlink. Cell colours with theme="n" map n = 0..3 to lt1, dk1, lt2, dk2 (Excel swaps
// the first two pairs), the rest in order; ThemeColor does that mapping.
struct Theme {
  std::array<Rgb, 12> colors{};
  std::u16string majorFont = u"Calibri Light";
  std::u16string minorFont = u"Calibri";
  std::array<double, 3> lineWidths{0.75, 2.0, 3.0};  // points of the theme's line styles 1..3
  Theme();
};

class Workbook {
 public:
  Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  std::u16string name = u"Book1";  // Workbook.Name, the file name with its extension
  std::u16string path;             // Workbook.Path, the folder ("" when never saved)
  // Workbook.FullName: path + "/" + name, or name alone when path is empty.
  std::u16string FullName() const;

  bool date1904 = false;  // the 1904 date system
  Palette palette;        // Workbook.Colors(1..56); the default palette unless the file has one
  bool customPalette = false;
  Theme theme;
  Styles styles;
  StringPool strings;     // cell strings and formula texts of every sheet
  // The maximum digit width of the default font in pixels at 96 dpi (7 for Calibri 11), the
  // unit of column widths in characters.
  int32_t maxDigitWidth = 7;

  // --- sheets -------------------------------------------------------------------------------
  size_t SheetCount() const { return sheets_.size(); }
  Worksheet& Sheet(size_t index) { return *sheets_.at(index); }
  const Worksheet& Sheet(size_t index) const { return *sheets_.at(index); }
  // The index of the sheet with that name (case-insensitive, as Excel compares sheet names).
  std::optional<size_t> FindSheet(std::u16string_view sheetName) const;
  // Appends a sheet and returns it.
  Worksheet& AddSheet(std::u16string sheetName);

  // Sheets the file lists but whose part could not be read, left out of the sheets above (so
  // the indexes of the others are as if the entry were not there), each with why in a phrase
  // ("its entry has no relationship id").
  struct UnreadableSheet {
    std::u16string name;
    std::string why;
  };
  std::vector<UnreadableSheet> unreadableSheets;
  // The unreadable sheet of that name (case-insensitive), or nullptr.
  const UnreadableSheet* FindUnreadableSheet(std::u16string_view sheetName) const;

  int32_t activeSheet = 0;  // 0-based index of the active sheet
  Worksheet* ActiveSheet() { return activeSheet >= 0 && size_t(activeSheet) < sheets_.size() ? sheets_[activeSheet].get() : nullptr; }
  const Worksheet* ActiveSheet() const { return const_cast<Workbook*>(this)->ActiveSheet(); }

  // --- defined names ------------------------------------------------------------------------
  std::vector<DefinedName> names;
  // The name visible from sheet `sheetIndex`: a local name of that sheet first, then a
  // workbook-wide one (case-insensitive). nullptr when none.
  const DefinedName* FindName(std::u16string_view definedName, int32_t sheetIndex = -1) const;
  // The sheet's print area as the file defines it (RefersTo of its local "_xlnm.Print_Area",
  // e.g. "=Sheet1!$A$1:$D$20"), or "" when it has none.
  std::u16string PrintArea(int32_t sheetIndex) const;
  // PageSetup.PrintArea: the print area's address without the sheet name ("$A$1:$D$20",
  // areas joined by ","), or "" when none.
  std::u16string PrintAreaAddress(int32_t sheetIndex) const;

  // --- colours ------------------------------------------------------------------------------
  // Workbook.Colors(index), index 1..56; 0 for an index out of range.
  Rgb PaletteColor(int32_t index) const {
    return index >= 1 && index <= 56 ? palette[size_t(index - 1)] : 0;
  }
  // The colour of an indexed colour of the package (0..63: 0-7 fixed, 8-63 the palette;
  // 64 system foreground = black, 65 system background = white).
  Rgb IndexedColor(int32_t indexed) const;
  // The colour of a theme colour index as cells use it (0 lt1, 1 dk1, 2 lt2, 3 dk2, 4..9
  // accents, 10 hlink, 11 folHlink); black for an index out of range.
  Rgb ThemeColor(int32_t themeIndex) const;

 private:
  std::vector<std::unique_ptr<Worksheet>> sheets_;
};

// Case-insensitive comparison of sheet and defined names (ASCII and Latin letters fold).
bool NamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace qg::model
