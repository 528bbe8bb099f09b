// Every member of the Excel stand-in that counts its calls and can be made to fail, as one list.
// A member is named "<Object>.<Member>" with Excel's object names ("Range.Width", "Font.Bold",
// "Shape.Left"); a property put carries a trailing "=" ("Window.Zoom=", "Application.ScreenUpdating=").
// The objects of one Excel class share the names whatever they stand for: the Font of a cell, of
// a Characters span, of a format condition and of a shape's text all count as "Font.Bold".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// X(Object, Member): a get or a method; P(Object, Member): a property put.
#define QG_HOST_MEMBERS(X, P)                                                                       \
  X(Application, Version) X(Application, ActiveSheet) X(Application, ActiveWorkbook)                \
  X(Application, Workbooks) X(Application, Selection) X(Application, ActiveWindow)                  \
  X(Application, Range) X(Application, Evaluate) X(Application, ScreenUpdating)                     \
  P(Application, ScreenUpdating) X(Application, COMAddIns)                                          \
  X(Workbooks, Count)                                                                               \
  X(Workbook, Name) X(Workbook, Path) X(Workbook, FullName) X(Workbook, Colors) X(Workbook, Save)    \
  X(Workbook, Saved) P(Workbook, Saved)                                                             \
  X(Window, Zoom) P(Window, Zoom)                                                                   \
  X(COMAddIns, Count) X(COMAddIns, Item) X(COMAddIn, Object) X(COMAddIn, ProgId)                    \
  X(Worksheet, Name) X(Worksheet, PageSetup) X(Worksheet, UsedRange) X(Worksheet, Cells)            \
  X(Worksheet, Range) X(Worksheet, Evaluate) X(Worksheet, Shapes)                                   \
  X(Chart, Name) X(DialogSheet, Name)                                                               \
  X(PageSetup, PrintArea) X(PageSetup, PrintGridlines)                                              \
  X(Name, Name) X(Name, RefersTo)                                                                   \
  X(Range, Address) X(Range, Name) X(Range, Rows) X(Range, Columns) X(Range, Count) X(Range, Row)   \
  X(Range, Column) X(Range, Item) X(Range, Find) X(Range, Left) X(Range, Top) X(Range, Width)       \
  X(Range, Height) X(Range, MergeArea) X(Range, Text) X(Range, Value) X(Range, HasFormula)          \
  X(Range, Formula) X(Range, HorizontalAlignment) X(Range, VerticalAlignment) X(Range, Orientation) \
  X(Range, IndentLevel) X(Range, WrapText) X(Range, ShrinkToFit) X(Range, Interior) X(Range, Font)  \
  X(Range, Borders)                                                                                 \
  X(Range, Characters) X(Range, FormatConditions) X(Range, Areas) X(Range, Activate)                \
  X(Range, DisplayFormat) X(DisplayFormat, Font)                                                    \
  X(Areas, Count) X(Areas, Item)                                                                    \
  X(Font, Bold) X(Font, Italic) X(Font, Underline) X(Font, Strikethrough) X(Font, Color)            \
  X(Font, ColorIndex) X(Font, Size) X(Font, Superscript) X(Font, Subscript) X(Font, Name)           \
  X(Characters, Count) X(Characters, Font) X(Characters, Text)                                      \
  X(Interior, ColorIndex) X(Interior, Color) X(Interior, Pattern) X(Interior, PatternColorIndex)    \
  X(Interior, PatternColor)                                                                         \
  X(Border, LineStyle) X(Border, Weight) X(Border, Color) X(Border, ColorIndex)                     \
  X(Borders, Count) X(Borders, Item)                                                                \
  X(FormatConditions, Count) X(FormatConditions, Item)                                              \
  X(FormatCondition, Type) X(FormatCondition, Operator) X(FormatCondition, Formula1)                \
  X(FormatCondition, Formula2) X(FormatCondition, AppliesTo) X(FormatCondition, StopIfTrue)         \
  X(FormatCondition, Interior) X(FormatCondition, Borders) X(FormatCondition, Font)                 \
  X(FormatCondition, Priority) X(FormatCondition, DateOperator) X(FormatCondition, TextOperator)    \
  X(FormatCondition, Text)                                                                          \
  X(Top10, Type) X(Top10, AppliesTo) X(Top10, StopIfTrue) X(Top10, Priority) X(Top10, Rank)        \
  X(Top10, Percent) X(Top10, TopBottom) X(Top10, Interior) X(Top10, Borders) X(Top10, Font)        \
  X(AboveAverage, Type) X(AboveAverage, AppliesTo) X(AboveAverage, StopIfTrue)                     \
  X(AboveAverage, Priority) X(AboveAverage, AboveBelow) X(AboveAverage, NumStdDev)                 \
  X(AboveAverage, Interior) X(AboveAverage, Borders) X(AboveAverage, Font)                         \
  X(UniqueValues, Type) X(UniqueValues, AppliesTo) X(UniqueValues, StopIfTrue)                     \
  X(UniqueValues, Priority) X(UniqueValues, DupeUnique) X(UniqueValues, Interior)                  \
  X(UniqueValues, Borders) X(UniqueValues, Font)                                                   \
  X(ColorScale, Type) X(ColorScale, AppliesTo) X(ColorScale, StopIfTrue) X(ColorScale, Priority)   \
  X(ColorScale, ColorScaleCriteria) X(ColorScaleCriteria, Count) X(ColorScaleCriteria, Item)       \
  X(ColorScaleCriterion, Index) X(ColorScaleCriterion, Type) X(ColorScaleCriterion, Value)         \
  X(ColorScaleCriterion, FormatColor) X(FormatColor, Color)                                        \
  X(Databar, Type) X(Databar, AppliesTo) X(Databar, StopIfTrue) X(Databar, Priority)               \
  X(IconSetCondition, Type) X(IconSetCondition, AppliesTo) X(IconSetCondition, StopIfTrue)         \
  X(IconSetCondition, Priority)                                                                     \
  X(Shapes, Count) X(Shapes, Item) X(GroupShapes, Count) X(GroupShapes, Item)                       \
  X(Shape, Left) X(Shape, Top) X(Shape, Width) X(Shape, Height) X(Shape, Rotation) X(Shape, Visible) \
  X(Shape, HorizontalFlip) X(Shape, VerticalFlip) X(Shape, Connector) X(Shape, Type)                \
  X(Shape, AutoShapeType) X(Shape, Name) X(Shape, Line) X(Shape, Fill) X(Shape, Adjustments)        \
  X(Shape, ConnectorFormat) X(Shape, GroupItems) X(Shape, TextFrame) X(Shape, ControlFormat)        \
  X(Shape, FormControlType) X(Shape, OLEFormat) X(Shape, Copy) X(Shape, CopyPicture)                \
  X(LineFormat, Weight) X(LineFormat, Transparency) X(LineFormat, DashStyle) X(LineFormat, Visible) \
  X(LineFormat, ForeColor) X(LineFormat, BeginArrowheadStyle) X(LineFormat, BeginArrowheadLength)   \
  X(LineFormat, BeginArrowheadWidth) X(LineFormat, EndArrowheadStyle)                               \
  X(LineFormat, EndArrowheadLength) X(LineFormat, EndArrowheadWidth)                                \
  X(FillFormat, Transparency) X(FillFormat, Visible) X(FillFormat, ForeColor)                       \
  X(ColorFormat, RGB) X(Adjustments, Count) X(Adjustments, Item) X(ConnectorFormat, Type)           \
  X(TextFrame, Characters) X(TextFrame, HorizontalAlignment) X(TextFrame, VerticalAlignment)        \
  X(TextFrame, Orientation)                                                                         \
  X(ControlFormat, Value) X(ControlFormat, ListIndex) X(ControlFormat, ListFillRange)               \
  X(ControlFormat, Max) X(ControlFormat, Min)                                                       \
  X(OLEFormat, Object) X(OLEFormat, progID)                                                         \
  X(OLEObject, Object) X(Control, Value)

namespace qg::host {

// The interned id of a member: an index into the call counter's table.
enum class Member : uint16_t {
// Turns a get or method entry into one enumerator by joining object and member with an underscore,
// so X(Range, Width) becomes Range_Width followed by a comma. The object has to be part of the
// name because many members recur across objects: Font, Borders and Shape entries would otherwise
// collide on names such as Color, Count or Type. Listing the same pair twice under X defines one
// enumerator twice and does not compile, so a duplicate entry cannot slip in as a second id for
// the same member.
#define QG_MEMBER_ID(O, M) O##_##M,
// Property puts get the suffix _Put, since the equals sign of their text name cannot stand in an
// identifier. The suffix also keeps a put apart from the get of the same property: X(Window, Zoom)
// and P(Window, Zoom) give Window_Zoom and Window_Zoom_Put, two ids that can be counted and made
// to fail separately. Without it the pairs for Application.ScreenUpdating, Workbook.Saved and
// Window.Zoom would each define one name twice.
#define QG_MEMBER_PUT_ID(O, M) O##_##M##_Put,
  // Expands the whole list in place, gets and puts mixed in the order written. No enumerator has
  // an explicit value, so ids run from 0 without gaps: Application_Version is 0,
  // Application_ScreenUpdating is 8, its put is 9 and Application_COMAddIns is 10. An entry added
  // in the middle moves every id after it, so a number is good only within one build; the text
  // name is what stays the same. Another expansion of the list yields its entries in this same
  // order, so a table made that way lines up with these ids. kCount must stay behind the
  // expansion, where it takes the number of entries as its value.
  QG_HOST_MEMBERS(QG_MEMBER_ID, QG_MEMBER_PUT_ID)
#undef QG_MEMBER_ID
#undef QG_MEMBER_PUT_ID
      kCount
};

// The number of entries in the list, gets and puts together, as a size_t because a scoped enum
// does not convert to an integer by itself. Valid ids are 0 to kMemberCount - 1; Member::kCount is
// one past the last and names no member, so it must not be used as an index. An array sized with
// this constant grows with the list once everything that includes the header is rebuilt. Object
// files built against different lists would disagree on both the size and the ids.
inline constexpr size_t kMemberCount = size_t(Member::kCount);

// "Range.Width" for Member::Range_Width, "Window.Zoom=" for Member::Window_Zoom_Put.
std::u16string_view MemberName(Member m);
// The member of that name (exact spelling, as MemberName gives it); nullopt when unknown.
std::optional<Member> FindMember(std::u16string_view name);

}  // namespace qg::host
