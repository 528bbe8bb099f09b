#include "shapes/read_shapes.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "link/import_context.h"
#include "platform/com/dispatch.h"
#include "platform/mfc/msgbox.h"
#include "platform/win/debug.h"
#include "shapes/picture_export.h"
#include "util/uti_func.h"
#include "res/resource.h"

namespace {

// How a shape is carried, decided from its Type, AutoShapeType and Connector.
enum class Kind {
  Group,
  Line,
  Connector,
  Rectangle,
  RoundedRectangle,
  TextBox,
  Oval,
  FlowchartConnector,
  BlockArrow,
  Arc,
  Octagon,
  IsoscelesTriangle,
  Hexagon,
  FlowchartExtract,
  Picture,
  Chart,
  FormControl,
  ActiveXControl,
  Unconverted,
};

Kind Classify(const ShapeRecord& r, BOOL supportWmf) {
  const LONG type = r.nType, ast = r.nAutoShapeType;
  if (type == excel::msoGroup && ast == excel::msoShapeMixed) return supportWmf ? Kind::Unconverted : Kind::Group;
  if (type == excel::msoLine && ast == excel::msoShapeMixed) return Kind::Line;
  if (type == excel::msoAutoShape) {
    switch (ast) {
      case excel::msoShapeMixed: return r.nConnector != 0 ? Kind::Connector : Kind::Unconverted;
      case excel::msoShapeRectangle: return Kind::Rectangle;
      case excel::msoShapeRoundedRectangle: return Kind::RoundedRectangle;
      case excel::msoShapeOval: return Kind::Oval;
      case excel::msoShapeFlowchartConnector: return Kind::FlowchartConnector;
      case excel::msoShapeRightArrow:
      case excel::msoShapeLeftArrow:
      case excel::msoShapeUpArrow:
      case excel::msoShapeDownArrow: return Kind::BlockArrow;
      case excel::msoShapeArc: return Kind::Arc;
      case excel::msoShapeOctagon: return Kind::Octagon;
      case excel::msoShapeIsoscelesTriangle: return Kind::IsoscelesTriangle;
      case excel::msoShapeHexagon: return Kind::Hexagon;
      case excel::msoShapeFlowchartExtract: return Kind::FlowchartExtract;
      default: return Kind::Unconverted;
    }
  }
  if (type == excel::msoTextBox && ast == excel::msoShapeRectangle) return Kind::TextBox;
  if (type == excel::msoPicture) return Kind::Picture;
  if (type == excel::msoChart && ast == excel::msoShapeMixed) return Kind::Chart;
  if (type == excel::msoFormControl && ast == excel::msoShapeMixed) return Kind::FormControl;
  if (type == excel::msoOLEControlObject && ast == excel::msoShapeMixed) return Kind::ActiveXControl;
  return Kind::Unconverted;
}

bool IsAutoShapeKind(Kind k);
void FillKind(ShapeRecord& record, excel::Shape* shape);

// The ImportObj bit that lets an unconverted shape through: what the user sees it as. Embedded
// and linked objects and linked pictures show as pictures; a chart or form control of a form
// the reader does not convert stays a chart or control; everything else (freeforms, callouts,
// the other AutoShapes) is an AutoShape.
int UnconvertedImportBit(const ShapeRecord& r) {
  switch (r.nType) {
    case excel::msoEmbeddedOLEObject:
    case excel::msoLinkedOLEObject:
    case excel::msoLinkedPicture: return kImportPicture;
    case excel::msoChart: return kImportChart;
    case excel::msoFormControl:
    case excel::msoOLEControlObject: return kImportFormControl;
    default: return kImportAutoShape;
  }
}

// The ImportObj bit a kind needs; 0 for a group, whose members are judged one by one.
int ImportBitOf(Kind kind, const ShapeRecord& r) {
  switch (kind) {
    case Kind::Group: return 0;
    case Kind::Picture: return r.nAutoShapeType == excel::msoShapeMixed ? kImportPicture : kImportAutoShape;
    case Kind::Chart: return kImportChart;
    case Kind::FormControl:
    case Kind::ActiveXControl: return kImportFormControl;
    case Kind::Unconverted: return UnconvertedImportBit(r);
    default: return IsAutoShapeKind(kind) ? kImportAutoShape : 0;
  }
}

// The bits of an unconverted shape: a group kept whole (SupportWMF) shows what its members are,
// so it goes out while any of their kinds is imported.
int UnconvertedImportBits(excel::Shape* shape, const ShapeRecord& r) {
  if (r.nType != excel::msoGroup) return UnconvertedImportBit(r);
  int bits = 0;
  CComPtr<excel::GroupShapes> items = shape->GetGroupItems();
  const LONG count = items ? items->GetCount() : 0;
  for (LONG j = 1; j <= count; ++j) {
    CComPtr<excel::Shape> member = items->GetItem(_variant_t(static_cast<long>(j)));
    if (!member) continue;
    ShapeRecord m{};
    FillKind(m, member);
    bits |= ImportBitOf(Classify(m, FALSE), m);
  }
  return bits;
}

bool IsAutoShapeKind(Kind k) {
  switch (k) {
    case Kind::Line:
    case Kind::Connector:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::TextBox:
    case Kind::Oval:
    case Kind::FlowchartConnector:
    case Kind::BlockArrow:
    case Kind::Arc:
    case Kind::Octagon:
    case Kind::IsoscelesTriangle:
    case Kind::Hexagon:
    case Kind::FlowchartExtract: return true;
    default: return false;
  }
}

bool CarriesText(Kind k, LONG formControlType) {
  switch (k) {
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::TextBox:
    case Kind::Oval:
    case Kind::FlowchartConnector:
    case Kind::Octagon:
    case Kind::Hexagon:
    case Kind::IsoscelesTriangle: return true;
    case Kind::FormControl:
      return formControlType == excel::xlButtonControl || formControlType == excel::xlCheckBox ||
             formControlType == excel::xlGroupBox || formControlType == excel::xlLabel ||
             formControlType == excel::xlOptionButton;
    default: return false;
  }
}

bool IsZero(double v) { return std::fabs(v) < CUtiFunc::kTolerance; }

void ClearRecord(ShapeRecord& record) {
  std::memset(&record, 0, sizeof(record));
  record.cbSize = kShapeRecordSize;
}

void FillKind(ShapeRecord& record, excel::Shape* shape) {
  record.nAutoShapeType = shape->GetAutoShapeType();
  record.nType = shape->GetType();
  record.nConnector = shape->GetConnector();
}

// Copies text into a fixed field, cut so that the terminator stays inside the field.
template <std::size_t N>
void CopyField(WCHAR (&field)[N], std::u16string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
  field[n] = 0;
}

// A property result as a value of type vt, or nothing (VT_NULL "no single value", VT_EMPTY,
// errors and results that do not convert).
bool ConvertVariant(const VARIANT& in, VARTYPE vt, VARIANT* out) {
  if (in.vt == VT_NULL || in.vt == VT_EMPTY || in.vt == VT_ERROR) return false;
  VariantInit(out);
  return SUCCEEDED(VariantChangeType(out, &in, 0, vt));
}

bool VariantTrue(const VARIANT& v) {
  _variant_t b;
  return ConvertVariant(v, VT_BOOL, &b) && b.boolVal != VARIANT_FALSE;
}

LONG VariantLong(const VARIANT& v) {
  _variant_t l;
  return ConvertVariant(v, VT_I4, &l) ? l.lVal : 0;
}

double VariantDouble(const VARIANT& v) {
  _variant_t d;
  return ConvertVariant(v, VT_R8, &d) ? d.dblVal : 0.0;
}

std::u16string VariantText(const VARIANT& v) {
  _variant_t s;
  if (!ConvertVariant(v, VT_BSTR, &s)) return {};
  return std::u16string(BstrView(s.bstrVal));
}

// The ActiveX control behind an OLE control shape, when it is a check box: its Value as the
// record carries it. False when the shape is anything else.
bool ReadActiveXCheckBox(excel::Shape* shape, ShapeRecord& record) {
  CComPtr<excel::OLEFormat> ole = shape->GetOLEFormat();
  if (!ole) return false;
  CComPtr<IDispatch> object = ole->GetObject();
  if (!object) return false;
  _variant_t inner;
  try {
    inner = DispatchGet(object, u"Object");
  } catch (const _com_error&) {
    return false;
  }
  if (inner.vt != VT_DISPATCH || !inner.pdispVal) return false;
  IDispatch* control = inner.pdispVal;

  ITypeInfo* typeInfo = nullptr;
  if (FAILED(control->GetTypeInfo(0, 0, &typeInfo)) || !typeInfo) return false;
  BSTR typeName = nullptr;
  const HRESULT hr = typeInfo->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr);
  typeInfo->Release();
  const CString name(std::u16string(BstrView(typeName)));
  SysFreeString(typeName);
  if (FAILED(hr) || name.CompareNoCase(u"IMdcCheckBox") != 0) return false;

  const _variant_t value = DispatchGet(control, u"Value");
  if (value.vt == VT_BOOL) record.nValue = value.boolVal == VARIANT_TRUE ? 1 : 0;
  record.nFormControlType = excel::xlCheckBox;
  return true;
}

void ReadFormControl(IImportContext* context, excel::Shape* shape, ShapeRecord& record) {
  QG_STEP(context);
  record.nFormControlType = shape->GetFormControlType();
  CComPtr<excel::ControlFormat> control = shape->GetControlFormat();
  if (!control) return;
  switch (record.nFormControlType) {
    case excel::xlCheckBox:
    case excel::xlOptionButton:
      QG_STEP(context);
      record.nValue = control->GetValue();
      break;
    case excel::xlScrollBar:
      QG_STEP(context);
      record.nValue = control->GetValue();
      record.nMax = control->GetMax();
      record.nMin = control->GetMin();
      break;
    case excel::xlDropDown: {
      QG_STEP(context);
      const LONG index = control->GetListIndex();
      if (index <= 0) break;
      CString address(control->GetListFillRange().str());
      address.Replace(u"popdowns!", u"");
      QG_STEP(context);
      CComPtr<excel::Range> list = context->GetApplication()->GetRange(_variant_t(std::u16string_view(address)));
      if (!list) break;
      CComPtr<excel::Range> cell = list->GetItem(_variant_t(static_cast<long>(index)), _variant_t(1L));
      if (!cell) break;
      CopyField(record.szText, VariantText(cell->GetText()));
      break;
    }
    case excel::xlListBox: record.nFormControlType = kListBoxFormControlType; break;
    default: break;
  }
}

void ReadArrowheads(excel::LineFormat* line, ShapeRecord& record) {
  record.nBeginArrowStyle = line->GetBeginArrowheadStyle();
  record.nBeginArrowLength = line->GetBeginArrowheadLength();
  record.nBeginArrowWidth = line->GetBeginArrowheadWidth();
  record.nEndArrowStyle = line->GetEndArrowheadStyle();
  record.nEndArrowLength = line->GetEndArrowheadLength();
  record.nEndArrowWidth = line->GetEndArrowheadWidth();
}

// The text of a text-carrying shape and the font of its first character. False when the shape
// has no area (it is then not sent).
bool ReadText(IImportContext* context, excel::Shape* shape, ShapeRecord& record, Kind kind) {
  if (IsZero(record.dWidth) || IsZero(record.dHeight)) return false;
  QG_STEP(context);
  CComPtr<excel::TextFrame> frame = shape->GetTextFrame();
  if (!frame) return true;
  CComPtr<excel::Characters> all = frame->GetCharacters();
  if (!all) return true;
  const _bstr_t text = all->GetText();
  if (text.length() == 0) return true;
  CopyField(record.szText, text.str());

  QG_STEP(context);
  CComPtr<excel::Characters> first = frame->GetCharacters(_variant_t(1L), _variant_t(1L));
  if (first) {
    CComPtr<excel::Font> font = first->GetFont();
    if (font) {
      record.bBold = VariantTrue(font->GetBold()) ? 1 : 0;
      record.bItalic = VariantTrue(font->GetItalic()) ? 1 : 0;
      record.nUnderline = VariantLong(font->GetUnderline());
      record.dFontSize = VariantDouble(font->GetSize());
      record.crFontColor = VariantLong(font->GetColor());
      CopyField(record.szFontName, VariantText(font->GetName()));
    }
  }

  if (kind != Kind::FormControl) {
    QG_STEP(context);
    LONG value = 0;
    record.nHAlign = SUCCEEDED(frame->get_HorizontalAlignment(&value)) ? value : excel::xlLeft;
    value = 0;
    record.nVAlign = SUCCEEDED(frame->get_VerticalAlignment(&value)) ? value : excel::xlTop;
    value = 0;
    record.nValue = SUCCEEDED(frame->get_Orientation(&value)) ? value : excel::msoTextOrientationHorizontal;
  }
  return true;
}

void Send(IImportContext* context, const ShapeRecord& record, const CShapeGeoExt& footprint, CShapeGeoExtArray& sent) {
  sent.Add(footprint);
  QG_STEP(context);
  context->SendToCompanion(&record, kShapeRecordSize);
}

// Sets the window zoom back to what it was (only when it had to be changed).
void RestoreZoom(IImportContext* context, double savedZoom) {
  if (context->GetExcelVersion() >= 12 && !CUtiFunc::IsEqual(savedZoom, 100.0)) {
    QG_STEP(context);
    context->GetApplication()->GetActiveWindow()->PutZoom(_variant_t(savedZoom));
  }
}

}  // namespace

void ReadShape(IImportContext* context, ShapeRecord& record, excel::Shape* shape, int importObj, double left,
               double top, BOOL selectedRange, double width, double height, const CString& workbookPath,
               const CString& workbookName, CShapeGeoExtArray& sent) {
  // 1. Geometry, relative to the range; Excel's clockwise rotation with its sign reversed.
  QG_STEP(context);
  record.dLeft = static_cast<double>(shape->GetLeft()) - left;
  record.dTop = static_cast<double>(shape->GetTop()) - top;
  record.dWidth = static_cast<double>(shape->GetWidth());
  record.dHeight = static_cast<double>(shape->GetHeight());
  record.dRotation = -static_cast<double>(shape->GetRotation());

  // 2. Visibility.
  QG_STEP(context);
  if (shape->GetVisible() == excel::msoFalse) return;

  // 3. Size.
  if (IsZero(record.dWidth) && IsZero(record.dHeight)) return;

  // 4. Exact duplicates of a shape already sent.
  const CShapeGeoExt footprint(record.dLeft, record.dTop, record.dWidth, record.dHeight);
  if (sent.Contains(footprint)) return;

  // 5. Range Import: the bottom-right corner must lie inside the range.
  if (selectedRange) {
    const double right = record.dLeft + record.dWidth, bottom = record.dTop + record.dHeight;
    if (!CUtiFunc::IsGreaterOrEqual(right, 0) || !CUtiFunc::IsLessOrEqual(right, width) ||
        !CUtiFunc::IsGreaterOrEqual(bottom, 0) || !CUtiFunc::IsLessOrEqual(bottom, height))
      return;
  }

  // 6. Kind.
  const Kind kind = Classify(record, context->GetSupportWMF());

  if (kind == Kind::Unconverted) {
    // 9. Shapes without a conversion of their own, when the user imports their kind.
    if (!(importObj & UnconvertedImportBits(shape, record))) return;
    if (context->GetSupportWMF()) {
      if (IsZero(record.dWidth) || IsZero(record.dHeight)) {
        record.nType = excel::msoLine;
        record.nAutoShapeType = excel::msoShapeMixed;
        record.nBeginArrowStyle = record.nEndArrowStyle = excel::msoArrowheadNone;
        record.nBeginArrowWidth = record.nEndArrowWidth = excel::msoArrowheadWidthMedium;
        record.nBeginArrowLength = record.nEndArrowLength = excel::msoArrowheadLengthMedium;
      } else if (!ExportMetafileFile(context, shape, record, workbookPath, workbookName)) {
        return;
      }
    }
    Send(context, record, footprint, sent);
    return;
  }

  // 7. The ImportObj gate and what a kind reads before the common part.
  if (const int bit = ImportBitOf(kind, record); bit && !(importObj & bit)) return;

  switch (kind) {
    case Kind::Group: {
      QG_STEP(context);
      CComPtr<excel::GroupShapes> items = shape->GetGroupItems();
      if (!items) return;
      const LONG count = items->GetCount();
      for (LONG j = 1; j <= count; ++j) {
        QG_STEP(context);
        CComPtr<excel::Shape> member = items->GetItem(_variant_t(static_cast<long>(j)));
        if (!member) continue;
        ClearRecord(record);
        FillKind(record, member);
        ReadShape(context, record, member, importObj, left, top, selectedRange, width, height, workbookPath,
                  workbookName, sent);
      }
      return;
    }
    case Kind::ActiveXControl:
      QG_STEP(context);
      if (!ReadActiveXCheckBox(shape, record)) return;
      break;
    case Kind::FormControl:
      ReadFormControl(context, shape, record);
      break;
    case Kind::FlowchartConnector: record.nAutoShapeType = excel::msoShapeOval; break;
    default: break;
  }

  // 8. The common part.
  QG_STEP(context);
  record.nHorizontalFlip = shape->GetHorizontalFlip();
  record.nVerticalFlip = shape->GetVerticalFlip();
  CComPtr<excel::LineFormat> line = shape->GetLine();
  CComPtr<excel::FillFormat> fill = shape->GetFill();

  QG_STEP(context);
  switch (kind) {
    case Kind::Line: ReadArrowheads(line, record); break;
    case Kind::RoundedRectangle: record.dAdjust1 = shape->GetAdjustments()->GetItem(1); break;
    case Kind::Connector: {
      ReadArrowheads(line, record);
      record.nConnectorType = shape->GetConnectorFormat()->GetType();
      if (record.nConnectorType == excel::msoConnectorElbow || record.nConnectorType == excel::msoConnectorCurve)
        record.dAdjust1 = shape->GetAdjustments()->GetItem(1);
      break;
    }
    case Kind::BlockArrow:
    case Kind::Arc: {
      CComPtr<excel::Adjustments> adjustments = shape->GetAdjustments();
      record.dAdjust1 = adjustments->GetItem(1);
      record.dAdjust2 = adjustments->GetItem(2);
      break;
    }
    case Kind::Octagon:
    case Kind::IsoscelesTriangle:
    case Kind::Hexagon: {
      CComPtr<excel::Adjustments> adjustments = shape->GetAdjustments();
      if (adjustments->GetCount() >= 1) record.dAdjust1 = adjustments->GetItem(1);
      break;
    }
    case Kind::Picture:
    case Kind::Chart:
      if (!ExportPictureFile(context, shape, record, workbookPath, workbookName)) return;
      break;
    default: break;
  }

  QG_STEP(context);
  record.dLineWeight = line->GetWeight();
  record.dLineTransparency = line->GetTransparency();
  record.nLineDashStyle = line->GetDashStyle();
  record.nLineVisible = line->GetVisible();
  record.crLineColor = static_cast<DWORD>(line->GetForeColor()->GetRGB());
  record.dFillTransparency = fill->GetTransparency();
  record.nFillVisible = fill->GetVisible();
  record.crFillColor = static_cast<DWORD>(fill->GetForeColor()->GetRGB());

  if (CarriesText(kind, record.nFormControlType) && !ReadText(context, shape, record, kind)) return;

  // 10. Send.
  Send(context, record, footprint, sent);
}

LONG ReadShapes(IImportContext* context, excel::_Worksheet* sheet, LONG* nShape, int funcState, int importObj,
                double left, double top, BOOL selectedRange, double width, double height,
                const CString& workbookPath, const CString& workbookName) {
  QG_STEP(context);
  CComPtr<excel::Shapes> shapes = sheet->GetShapes();
  const LONG count = shapes ? shapes->GetCount() : 0;
  if (count <= 0) return 0;

  double savedZoom = 100.0;
  if (context->GetExcelVersion() >= 12) {
    QG_STEP(context);
    CComPtr<excel::Window> window = context->GetApplication()->GetActiveWindow();
    savedZoom = static_cast<double>(window->GetZoom());
    if (!CUtiFunc::IsEqual(savedZoom, 100.0)) window->PutZoom(_variant_t(100L));
  }

  CShapeGeoExtArray sent;

  std::unique_ptr<IImportProgress> progress;
  if (count >= 100) {
    QG_STEP(context);
    progress = context->OpenProgress();
    CString text;
    text.Format(IDS_READING_SHAPES, static_cast<long>(count));
    progress->SetText(text);
    progress->SetTotal(count);
  }

  ShapeRecord record;
  for (LONG i = 1; i <= count; ++i) {
    *nShape = i;
    ClearRecord(record);
    try {
      QG_STEP(context);
      CComPtr<excel::Shape> shape = shapes->GetItem(_variant_t(static_cast<long>(i)));
      QG_STEP(context);
      FillKind(record, shape);
      ReadShape(context, record, shape, importObj, left, top, selectedRange, width, height, workbookPath,
                workbookName, sent);
    } catch (const _com_error& e) {
      CString message;
      message.Format(IDS_SHAPES_COM_ERROR, e.ErrorMessage(),
                     static_cast<int>(context->GetLine()), static_cast<int>(*nShape));
      OutputDebugStringW(message);
      if (e.Error() == VBA_E_IGNORE) {
        progress.reset();
        try {
          RestoreZoom(context, savedZoom);
        } catch (const _com_error&) {
          // Excel refuses calls: the zoom stays as it is.
        }
        return VBA_E_IGNORE;
      }
      if (funcState != 2) AfxMessageBox(message, MB_OK);
    } catch (...) {
      CString message;
      message.Format(IDS_SHAPES_UNKNOWN_ERROR, static_cast<int>(context->GetLine()),
                     static_cast<int>(*nShape));
      OutputDebugStringW(message);
      if (funcState != 2) AfxMessageBox(message, MB_OK);
    }
    if (progress) progress->StepIt();
  }

  progress.reset();
  RestoreZoom(context, savedZoom);
  return 0;
}
