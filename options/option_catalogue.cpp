/*
 * Holds the table of option values and works out, for a given function state, what each one
 * currently reads as and where that reading comes from. DescribeOptions walks the table in order,
 * takes the global section or the one the sheet edits for each row, and reads the store twice to
 * learn whether the value is there. A missing value takes the row's default text. Nothing is
 * cached or written to the store, so a call reports the store as it stands at that moment.
 */
#include "options/option_catalogue.h"

#include "options/registry.h"

const std::vector<OptionInfo>& OptionCatalogue() {
  // Built on the first call and kept until the program ends, so the row pointers that
  // DescribeOptions hands out in ShownOption::info stay valid after it returns.
  static const std::vector<OptionInfo> catalogue = {
      {u"Layer & Color", u"BorderLayer", false, true, u""},
      {u"Layer & Color", u"TextLayer", false, true, u""},
      {u"Layer & Color", u"AutoShapeLayer", false, true, u""},
      {u"Layer & Color", u"ImageLayer", false, true, u""},
      {u"Layer & Color", u"FillLayer", false, true, u""},
      {u"Layer & Color", u"FillColorByLayer", false, false, u"0"},
      {u"Layer & Color", u"LineClrOpt", false, false, u"1"},
      {u"Layer & Color", u"TextClrOpt", false, false, u"1"},
      {u"Layer & Color", u"ThinColorIndex", false, false, u"0"},
      {u"Layer & Color", u"ThickColorIndex", false, false, u"0"},
      {u"Layer & Color", u"RegularColorIndex", false, false, u"0"},
      {u"Layer & Color", u"BoldColorIndex", false, false, u"0"},
      {u"Scale", u"CellScaleOpt", false, false, u"1"},
      {u"Scale", u"CellScaleIndex", false, false, u"0"},
      {u"Scale", u"CellDrawingUnits", false, true, u"1"},
      {u"Scale", u"CellExcelPoints", false, true, u"72"},
      {u"Scale", u"FontScaleOpt", false, false, u"0"},
      {u"Scale", u"FontScaleIndex", false, false, u"0"},
      {u"Scale", u"FontDrawingUnits", false, true, u"1"},
      {u"Scale", u"FontExcelPoints", false, true, u"72"},
      {u"Object & Font Map", u"TableObjOpt", false, false, u"0"},
      {u"Object & Font Map", u"BorderObjOpt", false, false, u"0"},
      {u"Object & Font Map", u"UseFontOpt", false, false, u"1"},
      {u"Object & Font Map", u"TextObjOpt", false, false, u"0"},
      {u"Object & Font Map", u"TableHasTitle", false, false, u"1"},
      {u"Object & Font Map", u"TableHasHeader", false, false, u"1"},
      {u"Object & Font Map", u"ApplyTableStyleTextAlign", false, false, u"0"},
      {u"Object & Font Map", u"ImportObj", false, false, u"127"},
      {u"Other", u"RotationDegree", false, true, u"0"},
      {u"Other", u"PicturesFolder", true, true, u""},
      {u"Other", u"LinkPathType", true, false, u"0"},
      // The page shows it from the global section (and stores it into the edited one).
      {u"Other", u"InsertionPointType", true, false, u"0"},
      {u"Other", u"HasShiftChar", true, false, u"0"},
      {u"Other", u"ShiftChar", true, true, u"gjqpy"},
      {u"Other", u"ShiftPoints", true, true, u"0"},
      {u"Other", u"OnlyPrintArea", false, false, u"0"},
      {u"Other", u"UseRangeName", false, false, u"0"},
      {u"Other", u"EmbedWorkbook", true, false, u"0"},
      {u"Other", u"LineSpacing", false, true, u"-1.16"},
      {u"Sheet", u"ActivePageIndex", true, false, u"0"},
      {u"Sheet", u"OptionFileFolder", true, true, u""},
  };
  return catalogue;
}

std::vector<ShownOption> DescribeOptions(int funcState) {
  const CString edited = CRegistry::GetSheetSection(funcState);
  std::vector<ShownOption> out;
  for (const OptionInfo& o : OptionCatalogue()) {
    // When the sheet edits the global section, rows not marked global land there too, and their
    // source then reads "global" like the others.
    const CString section = o.global ? CString(kGlobalSection) : edited;
    const CString where = section == kCurrentOptionsSection ? CString(u"current options") : CString(u"global");
    ShownOption s{&o, {}, where};
    if (o.text) {
      // A value is there when two different defaults read the same.
      const CString a = CRegistry::GetProfileString(section, o.name, u"\x01");
      const CString b = CRegistry::GetProfileString(section, o.name, u"\x02");
      const bool present = a == b;
      // The quotes keep an empty text visible: it comes out as "" rather than as nothing.
      s.value = u"\"" + (present ? a : CString(o.defaultValue)) + u"\"";
      if (!present) s.source = u"default";
    } else {
      // The same probe with numbers: a stored 5 reads as 5 and 5, a missing value as 0 and 1. One
      // read would not do, since a stored 0 looks just like the fallback 0.
      const UINT a = CRegistry::GetProfileInt(section, o.name, 0);
      const UINT b = CRegistry::GetProfileInt(section, o.name, 1);
      const bool present = a == b;
      // Shown as signed, so a stored 0xFFFFFFFF prints as -1.
      if (present) s.value.Format(u"%d", static_cast<int>(a));
      else s.value = o.defaultValue;
      if (!present) s.source = u"default";
    }
    out.push_back(s);
  }
  return out;
}
