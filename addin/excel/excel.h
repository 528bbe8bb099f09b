// The Excel and Office automation interfaces the add-in calls: the contract between the add-in
// and whatever stands in for Excel. No code lives here; the Excel stand-in implements these.
//
// Results follow Excel's type library: VARIANTs where Excel returns VARIANTs (so a property that
// has no single value over a range reports VT_NULL), single floats for shape geometry, 32-bit
// integers for enumerations, interfaces for objects. Members that take a locale are called with
// locale 0, which these declarations leave out. Optional arguments are VARIANTs; vtMissing()
// stands for an omitted one. An object property that Excel answers with "nothing" (Find that
// finds no cell, Range.Name of a range without a defined name, ...) gives a null pointer with
// S_OK, or a failing HRESULT where Excel raises an error instead.
#pragma once

#include "addin/excel/constants.h"
#include "addin/excel/declare.h"

namespace excel {

struct Range;
struct Areas;
struct FormatConditions;
struct GroupShapes;

// ---- Office drawing formats --------------------------------------------------------------

XL_INTERFACE(ColorFormat, "41B0101C-22D9-431A-841A-B4CB3D885F20")
  XL_VALUE_GET(LONG, RGB)  // 0x00BBGGRR
};

XL_INTERFACE(LineFormat, "941969F8-D792-4D0C-8651-47385576298D")
  XL_VALUE_GET(FLOAT, Weight)        // points
  XL_VALUE_GET(FLOAT, Transparency)  // 0..1
  XL_VALUE_GET(LONG, DashStyle)      // MsoLineDashStyle
  XL_VALUE_GET(LONG, Visible)        // MsoTriState
  XL_OBJECT_GET(ColorFormat, ForeColor)
  XL_VALUE_GET(LONG, BeginArrowheadStyle)   // MsoArrowheadStyle
  XL_VALUE_GET(LONG, BeginArrowheadLength)  // MsoArrowheadLength
  XL_VALUE_GET(LONG, BeginArrowheadWidth)   // MsoArrowheadWidth
  XL_VALUE_GET(LONG, EndArrowheadStyle)
  XL_VALUE_GET(LONG, EndArrowheadLength)
  XL_VALUE_GET(LONG, EndArrowheadWidth)
};

XL_INTERFACE(FillFormat, "265F306D-8DBB-494A-BC8B-541B8757BBC0")
  XL_VALUE_GET(FLOAT, Transparency)
  XL_VALUE_GET(LONG, Visible)  // MsoTriState
  XL_OBJECT_GET(ColorFormat, ForeColor)
};

XL_INTERFACE(Adjustments, "20BE59C3-CFFB-4A3D-943B-1F8448DFE534")
  XL_VALUE_GET(LONG, Count)
  // Index is 1-based.
  virtual HRESULT get_Item(LONG index, FLOAT* result) = 0;
  FLOAT GetItem(LONG index) {
    FLOAT v = 0;
    detail::Check(get_Item(index, &v));
    return v;
  }
};

XL_INTERFACE(ConnectorFormat, "A4E2B329-B949-4B00-A0D8-090A0519CE7D")
  XL_VALUE_GET(LONG, Type)  // MsoConnectorType
};

// ---- Cell formats ------------------------------------------------------------------------

XL_INTERFACE(Font, "FF5B3944-F67F-4A91-8653-19E6E0D9173E")
  XL_VARIANT_GET(Bold)
  XL_VARIANT_GET(Italic)
  XL_VARIANT_GET(Underline)  // XlUnderlineStyle
  XL_VARIANT_GET(Strikethrough)
  XL_VARIANT_GET(Color)  // 0x00BBGGRR as a double
  XL_VARIANT_GET(ColorIndex)
  XL_VARIANT_GET(Size)
  XL_VARIANT_GET(Superscript)
  XL_VARIANT_GET(Subscript)
  XL_VARIANT_GET(Name)
};

XL_INTERFACE(Characters, "719F027D-059A-4F2A-BA3B-2A35F53267AA")
  XL_VALUE_GET(LONG, Count)
  XL_OBJECT_GET(Font, Font)
  XL_BSTR_GET(Text)
};

XL_INTERFACE(Interior, "26552BB1-2248-4BB1-80DD-817D567A21AB")
  XL_VARIANT_GET(ColorIndex)  // xlNone for no fill, else the nearest palette index
  XL_VARIANT_GET(Color)
  XL_VARIANT_GET(Pattern)  // XlPattern
  XL_VARIANT_GET(PatternColorIndex)
  XL_VARIANT_GET(PatternColor)
};

XL_INTERFACE(Border, "A40FA73E-16D3-41C7-8D19-13CEDC15677B")
  XL_VARIANT_GET(LineStyle)  // XlLineStyle
  XL_VARIANT_GET(Weight)     // XlBorderWeight
  XL_VARIANT_GET(Color)
  XL_VARIANT_GET(ColorIndex)
};

XL_INTERFACE(Borders, "35589E0B-72A6-42D8-85AC-1888909A3185")
  XL_VALUE_GET(LONG, Count)
  // index: XlBordersIndex (xlEdgeLeft 7 ...), or for a condition's borders a side constant
  // (xlLeft, xlTop, xlBottom, xlRight).
  virtual HRESULT get_Item(LONG index, Border** result) = 0;
  CComPtr<Border> GetItem(LONG index) {
    Border* p = nullptr;
    detail::Check(get_Item(index, &p));
    return AdoptRef(p);
  }
};

// How a cell shows, with the formats of its met conditional formats and the colour of its
// number format's section applied (Excel 2010 and later).
XL_INTERFACE(DisplayFormat, "2EB59F29-4992-4493-83E1-3CBD64B793E9")
  XL_OBJECT_GET(excel::Font, Font)
};

// ---- Shapes ------------------------------------------------------------------------------

XL_INTERFACE(TextFrame, "D1B39C61-799A-4A6A-8178-CA3571C6EB84")
  // Start is 1-based; an omitted Length means to the end of the text.
  virtual HRESULT Characters(VARIANT start, VARIANT length, excel::Characters** result) = 0;
  CComPtr<excel::Characters> GetCharacters(const _variant_t& start = vtMissing(),
                                           const _variant_t& length = vtMissing()) {
    excel::Characters* p = nullptr;
    detail::Check(Characters(start, length, &p));
    return AdoptRef(p);
  }
  XL_VALUE_GET(LONG, HorizontalAlignment)  // XlHAlign
  XL_VALUE_GET(LONG, VerticalAlignment)    // XlVAlign
  XL_VALUE_GET(LONG, Orientation)          // MsoTextOrientation / XlOrientation
};

XL_INTERFACE(ControlFormat, "30396C08-1A9F-437B-93EA-75F5C4A6047E")
  XL_VALUE_GET(LONG, Value)
  XL_VALUE_GET(LONG, ListIndex)
  XL_BSTR_GET(ListFillRange)
  XL_VALUE_GET(LONG, Max)
  XL_VALUE_GET(LONG, Min)
};

XL_INTERFACE(OLEFormat, "7ED10709-E442-4F09-9F43-85CDA6466F0C")
  // The embedded object (an ActiveX control answers IDispatch with its own members).
  XL_OBJECT_GET(IDispatch, Object)
  XL_BSTR_GET(progID)
};

XL_INTERFACE(Shape, "F793A370-E5AC-426E-BF0F-17C2464956B7")
  XL_VALUE_GET(FLOAT, Left)
  XL_VALUE_GET(FLOAT, Top)
  XL_VALUE_GET(FLOAT, Width)
  XL_VALUE_GET(FLOAT, Height)
  XL_VALUE_GET(FLOAT, Rotation)
  XL_VALUE_GET(LONG, Visible)         // MsoTriState
  XL_VALUE_GET(LONG, HorizontalFlip)  // MsoTriState
  XL_VALUE_GET(LONG, VerticalFlip)    // MsoTriState
  XL_VALUE_GET(LONG, Connector)       // MsoTriState
  XL_VALUE_GET(LONG, Type)            // MsoShapeType
  XL_VALUE_GET(LONG, AutoShapeType)   // MsoAutoShapeType
  XL_BSTR_GET(Name)
  XL_OBJECT_GET(LineFormat, Line)
  XL_OBJECT_GET(FillFormat, Fill)
  XL_OBJECT_GET(excel::Adjustments, Adjustments)
  XL_OBJECT_GET(excel::ConnectorFormat, ConnectorFormat)
  XL_OBJECT_GET_DEFERRED(GroupShapes, GroupItems)
  XL_OBJECT_GET(excel::TextFrame, TextFrame)
  XL_OBJECT_GET(excel::ControlFormat, ControlFormat)
  XL_VALUE_GET(LONG, FormControlType)  // XlFormControl
  XL_OBJECT_GET(excel::OLEFormat, OLEFormat)
  // Puts the shape on the clipboard as Excel does (encoded image for a picture, a metafile
  // for other shapes).
  virtual HRESULT Copy() = 0;
  // Puts a picture of the shape on the clipboard: appearance XlPictureAppearance, format
  // XlCopyPictureFormat (xlPicture 2 gives a metafile).
  virtual HRESULT CopyPicture(VARIANT appearance, VARIANT format) = 0;
  void DoCopy() { detail::Check(Copy()); }
  void DoCopyPicture(const _variant_t& appearance, const _variant_t& format) {
    detail::Check(CopyPicture(appearance, format));
  }
};

XL_INTERFACE(Shapes, "C209C7A2-582C-4FF7-9FE0-08ECE712D2DF")
  XL_VALUE_GET(LONG, Count)
  // index: a 1-based number or a shape name.
  virtual HRESULT Item(VARIANT index, Shape** result) = 0;
  CComPtr<Shape> GetItem(const _variant_t& index) {
    Shape* p = nullptr;
    detail::Check(Item(index, &p));
    return AdoptRef(p);
  }
};

XL_INTERFACE(GroupShapes, "2D95ECD6-E79D-45B6-8D3F-C94C8A9033E0")
  XL_VALUE_GET(LONG, Count)
  virtual HRESULT Item(VARIANT index, Shape** result) = 0;
  CComPtr<Shape> GetItem(const _variant_t& index) {
    Shape* p = nullptr;
    detail::Check(Item(index, &p));
    return AdoptRef(p);
  }
};
XL_OBJECT_GET_DEFINE(Shape, GroupShapes, GroupItems)

// ---- Ranges ------------------------------------------------------------------------------

XL_INTERFACE(Name, "301EEACB-6A42-4DE8-B386-D3136203F971")
  XL_BSTR_GET(Name)
  XL_VARIANT_GET(RefersTo)
};

XL_INTERFACE(Range, "6215C944-FBC7-45D7-906E-73E8F3067472")
  // Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo). Omitted
  // absolutes mean true; areas of a multi-area range are joined by ",".
  virtual HRESULT get_Address(VARIANT rowAbsolute, VARIANT columnAbsolute, LONG referenceStyle, VARIANT external,
                              VARIANT relativeTo, BSTR* result) = 0;
  _bstr_t GetAddress(const _variant_t& rowAbsolute = vtMissing(), const _variant_t& columnAbsolute = vtMissing(),
                     LONG referenceStyle = xlA1, const _variant_t& external = vtMissing(),
                     const _variant_t& relativeTo = vtMissing()) {
    BSTR b = nullptr;
    detail::Check(get_Address(rowAbsolute, columnAbsolute, referenceStyle, external, relativeTo, &b));
    return _bstr_t(b, false);
  }
  // The defined name whose reference equals this range, as a Name object in the VARIANT;
  // fails when the range has none.
  XL_VARIANT_GET(Name)
  XL_OBJECT_GET(Range, Rows)
  XL_OBJECT_GET(Range, Columns)
  XL_VALUE_GET(LONG, Count)
  XL_VALUE_GET(LONG, Row)
  XL_VALUE_GET(LONG, Column)
  // Item(RowIndex, ColumnIndex), both 1-based, relative to the range's top-left cell; the
  // cell may lie outside the range.
  virtual HRESULT get_Item(VARIANT rowIndex, VARIANT columnIndex, VARIANT* result) = 0;
  CComPtr<Range> GetItem(const _variant_t& row, const _variant_t& column);
  // Find(What, After, LookIn, LookAt, SearchOrder, SearchDirection, MatchCase, MatchByte,
  // SearchFormat): the cell found, null when none.
  virtual HRESULT Find(VARIANT what, VARIANT after, VARIANT lookIn, VARIANT lookAt, VARIANT searchOrder,
                       LONG searchDirection, VARIANT matchCase, VARIANT matchByte, VARIANT searchFormat,
                       Range** result) = 0;
  CComPtr<Range> DoFind(const _variant_t& what, const _variant_t& searchOrder, LONG searchDirection) {
    Range* p = nullptr;
    detail::Check(Find(what, vtMissing(), vtMissing(), vtMissing(), searchOrder, searchDirection, vtMissing(),
                       vtMissing(), vtMissing(), &p));
    return AdoptRef(p);
  }
  XL_VARIANT_GET(Left)
  XL_VARIANT_GET(Top)
  XL_VARIANT_GET(Width)
  XL_VARIANT_GET(Height)
  XL_OBJECT_GET(Range, MergeArea)
  XL_VARIANT_GET(Text)
  XL_VARIANT_GET(Value)
  XL_VARIANT_GET(HasFormula)
  XL_VARIANT_GET(Formula)
  XL_VARIANT_GET(HorizontalAlignment)  // XlHAlign
  XL_VARIANT_GET(VerticalAlignment)    // XlVAlign
  XL_VARIANT_GET(Orientation)          // XlOrientation or degrees
  XL_VARIANT_GET(IndentLevel)
  XL_VARIANT_GET(WrapText)
  XL_VARIANT_GET(ShrinkToFit)
  XL_OBJECT_GET(excel::Interior, Interior)
  XL_OBJECT_GET(excel::Font, Font)
  XL_OBJECT_GET(excel::Borders, Borders)
  // Excel 2010 and later; earlier versions fail with DISP_E_MEMBERNOTFOUND.
  XL_OBJECT_GET(excel::DisplayFormat, DisplayFormat)
  // Characters(Start, Length): Start 1-based; an omitted Length means to the end.
  virtual HRESULT get_Characters(VARIANT start, VARIANT length, excel::Characters** result) = 0;
  CComPtr<excel::Characters> GetCharacters(const _variant_t& start = vtMissing(),
                                           const _variant_t& length = vtMissing()) {
    excel::Characters* p = nullptr;
    detail::Check(get_Characters(start, length, &p));
    return AdoptRef(p);
  }
  XL_OBJECT_GET_DEFERRED(excel::FormatConditions, FormatConditions)
  XL_OBJECT_GET_DEFERRED(excel::Areas, Areas)
  // Makes the range's first cell the active cell.
  virtual HRESULT Activate(VARIANT* result) = 0;
  void DoActivate() {
    _variant_t v;
    detail::Check(Activate(&v));
  }
};

inline CComPtr<Range> Range::GetItem(const _variant_t& row, const _variant_t& column) {
  _variant_t v;
  detail::Check(get_Item(row, column, &v));
  if (v.vt != VT_DISPATCH || !v.pdispVal) _com_issue_error(DISP_E_TYPEMISMATCH);
  return CComPtr<Range>(v.pdispVal);
}

XL_INTERFACE(Areas, "2724712C-75B1-4347-8847-4CA39F976111")
  XL_VALUE_GET(LONG, Count)
  virtual HRESULT get_Item(LONG index, Range** result) = 0;  // 1-based
  CComPtr<Range> GetItem(LONG index) {
    Range* p = nullptr;
    detail::Check(get_Item(index, &p));
    return AdoptRef(p);
  }
};
XL_OBJECT_GET_DEFINE(Range, Areas, Areas)

// The members every kind of conditional format has (Excel 2007 and later for all but Type).
#define XL_CONDITION_COMMON                                                 \
  XL_VALUE_GET(LONG, Type) /* XlFormatConditionType */                      \
  XL_OBJECT_GET(Range, AppliesTo)                                           \
  XL_VALUE_GET(VARIANT_BOOL, StopIfTrue)                                    \
  XL_VALUE_GET(LONG, Priority) /* 1 is applied first */

// The formats a met condition lays over the cell.
#define XL_CONDITION_FORMATS                  \
  XL_OBJECT_GET(excel::Interior, Interior)    \
  XL_OBJECT_GET(excel::Borders, Borders)      \
  XL_OBJECT_GET(excel::Font, Font)

// Cell-value, expression, text, blanks, errors and time-period conditions.
XL_INTERFACE(FormatCondition, "7583E57F-B16E-420C-AEE2-D4A34DD7BA1A")
  XL_CONDITION_COMMON
  XL_VALUE_GET(LONG, Operator)  // XlFormatConditionOperator; fails for kinds without one
  XL_BSTR_GET(Formula1)
  XL_BSTR_GET(Formula2)
  XL_VALUE_GET(LONG, DateOperator)  // XlTimePeriods; fails but for xlTimePeriod
  XL_VALUE_GET(LONG, TextOperator)  // XlContainsOperator; fails but for xlTextString
  XL_BSTR_GET(Text)                 // the text searched for; fails but for xlTextString
  XL_CONDITION_FORMATS
};

// Top or bottom N, or N percent, of the values of the applies-to range.
XL_INTERFACE(Top10, "3FDB7139-165B-4FD1-93A2-FF2E12BCD8C8")
  XL_CONDITION_COMMON
  XL_VALUE_GET(LONG, Rank)                // the number of items, or the percentage
  XL_VALUE_GET(VARIANT_BOOL, Percent)     // Rank is a percentage
  XL_VALUE_GET(LONG, TopBottom)           // XlTopBottom
  XL_CONDITION_FORMATS
};

// Values above or below the average of the applies-to range, or outside standard deviations.
XL_INTERFACE(AboveAverage, "A515569D-2C29-4408-A25F-446BE3905011")
  XL_CONDITION_COMMON
  XL_VALUE_GET(LONG, AboveBelow)  // XlAboveBelow
  XL_VALUE_GET(LONG, NumStdDev)   // standard deviations, for xlAboveStdDev and xlBelowStdDev
  XL_CONDITION_FORMATS
};

// Values that occur once, or more than once, in the applies-to range.
XL_INTERFACE(UniqueValues, "1D0E7006-151E-425D-B7EB-259B54F9D465")
  XL_CONDITION_COMMON
  XL_VALUE_GET(LONG, DupeUnique)  // XlDuplicateValues
  XL_CONDITION_FORMATS
};

// The colour of a colour scale's threshold.
XL_INTERFACE(FormatColor, "82D124D9-3981-4C3D-9A07-22E47F714A1D")
  XL_VARIANT_GET(Color)  // 0x00BBGGRR as a double
};

// One threshold of a colour scale: how its value is found, the value, and its colour.
XL_INTERFACE(ColorScaleCriterion, "E4FE85BA-BDFA-43CA-BFF2-68281A992B32")
  XL_VALUE_GET(LONG, Index)  // 1-based, lowest threshold first
  XL_VALUE_GET(LONG, Type)   // XlConditionValueTypes
  // A number for number, percent and percentile thresholds, the formula text ("=$A$1") for
  // formula thresholds; VT_EMPTY for the lowest and highest value.
  XL_VARIANT_GET(Value)
  XL_OBJECT_GET(excel::FormatColor, FormatColor)
};

XL_INTERFACE(ColorScaleCriteria, "F6AF35D3-4CBD-4AFC-858D-66427444D5A0")
  XL_VALUE_GET(LONG, Count)  // 2 or 3
  virtual HRESULT get_Item(VARIANT index, ColorScaleCriterion** result) = 0;  // 1-based
  CComPtr<ColorScaleCriterion> GetItem(const _variant_t& index) {
    ColorScaleCriterion* p = nullptr;
    detail::Check(get_Item(index, &p));
    return AdoptRef(p);
  }
};

// A two- or three-colour scale over the applies-to range; no formats of its own.
XL_INTERFACE(ColorScale, "306B3223-4F0B-43AB-963C-B8B95AC72910")
  XL_CONDITION_COMMON
  XL_OBJECT_GET(excel::ColorScaleCriteria, ColorScaleCriteria)
};

// Data bars and icon sets: only what every condition has (their pictures are no cell format).
XL_INTERFACE(Databar, "EC9CA612-FD8F-4E56-A4DA-C886C8939D2B")
  XL_CONDITION_COMMON
};
XL_INTERFACE(IconSetCondition, "B1AF23AA-2914-4AE6-A5AF-E65ECAB176B2")
  XL_CONDITION_COMMON
};

XL_INTERFACE(FormatConditions, "B08386BB-7D36-4567-9087-82CBE00FBDD3")
  XL_VALUE_GET(LONG, Count)
  // Index 1-based, in priority order (1 is the condition Excel applies first). The object is of
  // the condition's kind: FormatCondition, Top10, AboveAverage, UniqueValues, ColorScale, Databar
  // or IconSetCondition, to be had with QueryInterface.
  virtual HRESULT Item(VARIANT index, IDispatch** result) = 0;
  CComPtr<IDispatch> GetItem(const _variant_t& index) {
    IDispatch* p = nullptr;
    detail::Check(Item(index, &p));
    return AdoptRef(p);
  }
};
XL_OBJECT_GET_DEFINE(Range, FormatConditions, FormatConditions)

// ---- Sheets and books --------------------------------------------------------------------

XL_INTERFACE(PageSetup, "785B5A52-63A9-4B2A-B389-4D4B948FD8DA")
  XL_BSTR_GET(PrintArea)  // "" when none is set
  XL_VALUE_GET(VARIANT_BOOL, PrintGridlines)
};

XL_INTERFACE(_Worksheet, "74A6AA60-EC7A-4F2B-8CAA-D58897A43E79")
  XL_BSTR_GET(Name)
  XL_OBJECT_GET(excel::PageSetup, PageSetup)
  XL_OBJECT_GET(Range, UsedRange)
  XL_OBJECT_GET(Range, Cells)
  // Range(Cell1, Cell2): Cell1 an address text (or a Range); Cell2 omitted or a second cell.
  virtual HRESULT get_Range(VARIANT cell1, VARIANT cell2, excel::Range** result) = 0;
  CComPtr<excel::Range> GetRange(const _variant_t& cell1, const _variant_t& cell2 = vtMissing()) {
    excel::Range* p = nullptr;
    detail::Check(get_Range(cell1, cell2, &p));
    return AdoptRef(p);
  }
  virtual HRESULT Evaluate(VARIANT name, VARIANT* result) = 0;
  _variant_t DoEvaluate(const _variant_t& name) {
    _variant_t v;
    detail::Check(Evaluate(name, &v));
    return v;
  }
  XL_OBJECT_GET(excel::Shapes, Shapes)
};

XL_INTERFACE(_Workbook, "8A93A497-3295-43EF-9B79-9C1C5AF1D1B5")
  XL_BSTR_GET(Name)
  XL_BSTR_GET(Path)  // "" while the workbook has never been saved
  XL_BSTR_GET(FullName)
  // Colors(Index): the palette colour of index 1..56.
  virtual HRESULT get_Colors(VARIANT index, VARIANT* result) = 0;
  _variant_t GetColors(const _variant_t& index) {
    _variant_t v;
    detail::Check(get_Colors(index, &v));
    return v;
  }
  // Saves the workbook to its file; nothing is written while it is unchanged (Saved).
  virtual HRESULT Save() = 0;
  void DoSave() { detail::Check(Save()); }
  // Whether the workbook is unchanged since it was last saved.
  XL_VALUE_PROP(VARIANT_BOOL, Saved)
};

XL_INTERFACE(Workbooks, "313D0153-4968-4A71-AE5A-1B46513D6977")
  XL_VALUE_GET(LONG, Count)
};

XL_INTERFACE(Window, "8480E24D-45E2-4B49-8690-02DE7141ACF8")
  XL_VARIANT_PROP(Zoom)  // percent
};

XL_INTERFACE(COMAddIn, "41B91B2D-71C4-4EBD-8DC5-FE23D9D1BE46")
  XL_OBJECT_GET(IDispatch, Object)
  XL_BSTR_GET(ProgId)
};

XL_INTERFACE(COMAddIns, "701CB931-060D-4026-BA13-592805E15409")
  XL_VALUE_GET(LONG, Count)
  // index: a 1-based number or a ProgID; fails when there is no such add-in.
  virtual HRESULT Item(VARIANT index, COMAddIn** result) = 0;
  CComPtr<COMAddIn> GetItem(const _variant_t& index) {
    COMAddIn* p = nullptr;
    detail::Check(Item(index, &p));
    return AdoptRef(p);
  }
};

XL_INTERFACE(_Application, "37E5C139-F46D-4C79-A5F3-5A77C2E81EAE")
  XL_BSTR_GET(Version)  // "16.0"
  XL_OBJECT_GET(IDispatch, ActiveSheet)
  XL_OBJECT_GET(_Workbook, ActiveWorkbook)
  XL_OBJECT_GET(excel::Workbooks, Workbooks)
  XL_OBJECT_GET(IDispatch, Selection)
  XL_OBJECT_GET(Window, ActiveWindow)
  virtual HRESULT get_Range(VARIANT cell1, VARIANT cell2, excel::Range** result) = 0;
  CComPtr<excel::Range> GetRange(const _variant_t& cell1, const _variant_t& cell2 = vtMissing()) {
    excel::Range* p = nullptr;
    detail::Check(get_Range(cell1, cell2, &p));
    return AdoptRef(p);
  }
  virtual HRESULT Evaluate(VARIANT name, VARIANT* result) = 0;
  _variant_t DoEvaluate(const _variant_t& name) {
    _variant_t v;
    detail::Check(Evaluate(name, &v));
    return v;
  }
  XL_VALUE_PROP(VARIANT_BOOL, ScreenUpdating)
  XL_OBJECT_GET(excel::COMAddIns, COMAddIns)
};

}  // namespace excel
