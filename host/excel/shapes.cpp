// Shapes, GroupShapes, Shape and the Office formats of a shape (LineFormat, FillFormat,
// ColorFormat, Adjustments, ConnectorFormat, TextFrame with its Characters, ControlFormat,
// OLEFormat with the ActiveX control behind it).
#include <algorithm>
#include <cmath>

#include "host/excel/internal/args.h"
#include "host/excel/internal/objects.h"
#include "host/picture/picture_image.h"

namespace qg::host {

namespace mso = model::mso;
using model::ShapeKind;

const model::Shape* ResolveShape(const SheetRef& sheet, const ShapePath& path) {
  if (path.empty() || !sheet.wb || size_t(sheet.index) >= sheet.wb->SheetCount()) return nullptr;
  const std::vector<model::Shape>* list = &sheet.ws().shapes;
  const model::Shape* s = nullptr;
  for (uint32_t i : path) {
    if (i >= list->size()) return nullptr;
    s = &(*list)[i];
    list = &s->children;
  }
  return s;
}

namespace {

LONG Tri(bool b) { return b ? mso::msoTrue : mso::msoFalse; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  auto f = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (f(a[i]) != f(b[i])) return false;
  return true;
}

// Finds a shape of a list by 1-based number or by name (case-insensitive).
HRESULT FindInList(const std::vector<model::Shape>& list, const VARIANT& index, uint32_t* found) {
  std::u16string name;
  if (ArgIsText(index, &name)) {
    for (uint32_t i = 0; i < list.size(); ++i)
      if (EqualNoCase(list[i].name, name)) {
        *found = i;
        return S_OK;
      }
    return E_INVALIDARG;  // "The item with the specified name wasn't found."
  }
  LONG i = 0;
  if (HRESULT hr = ArgToLong(index, &i); FAILED(hr)) return hr;
  if (i < 1 || size_t(i) > list.size()) return E_INVALIDARG;  // "The index ... is out of bounds."
  *found = uint32_t(i - 1);
  return S_OK;
}

// ---- small formats ---------------------------------------------------------------------------

class ColorFormatObject final : public XlObject<ColorFormatObject, excel::ColorFormat> {
 public:
  QG_XL_TYPE_NAME("ColorFormat")
  ColorFormatObject(CoreRef core, model::Rgb rgb) : XlObject(std::move(core)), rgb_(rgb) {}
  HRESULT get_RGB(LONG* r) override {
    return Get(Member::ColorFormat_RGB, r, [&](LONG* out) {
      *out = LONG(rgb_);
      return S_OK;
    });
  }

 private:
  model::Rgb rgb_;
};

// Base of the formats that read their shape at every call.
template <class Derived, class Itf>
class ShapePart : public XlObject<Derived, Itf> {
 public:
  ShapePart(CoreRef core, SheetRef sheet, ShapePath path)
      : XlObject<Derived, Itf>(std::move(core)), sheet_(sheet), path_(std::move(path)) {}

 protected:
  // A value of the shape; kXlError when the shape is gone.
  template <class O, class F>
  HRESULT Read(Member m, O* out, F&& f) {
    return this->Get(m, out, [&](O* o) -> HRESULT {
      const model::Shape* s = ResolveShape(sheet_, path_);
      if (!s) return kXlError;
      return f(*s, o);
    });
  }
  SheetRef sheet_;
  ShapePath path_;
};

class LineFormatObject final : public ShapePart<LineFormatObject, excel::LineFormat> {
 public:
  QG_XL_TYPE_NAME("LineFormat")
  using ShapePart::ShapePart;
#define QG_LINE_VALUE(Name, Type, expr)                                                   \
  HRESULT get_##Name(Type* r) override {                                                \
    return Read(Member::LineFormat_##Name, r, [&](const model::Shape& s, Type* out) { \
      const model::LineFormat& l = s.line;                                              \
      *out = Type(expr);                                                                \
      return S_OK;                                                                      \
    });                                                                                 \
  }
  QG_LINE_VALUE(Weight, FLOAT, l.weight)
  QG_LINE_VALUE(Transparency, FLOAT, l.transparency)
  QG_LINE_VALUE(DashStyle, LONG, l.dashStyle)
  QG_LINE_VALUE(Visible, LONG, Tri(l.visible))
  QG_LINE_VALUE(BeginArrowheadStyle, LONG, l.beginArrowheadStyle)
  QG_LINE_VALUE(BeginArrowheadLength, LONG, l.beginArrowheadLength)
  QG_LINE_VALUE(BeginArrowheadWidth, LONG, l.beginArrowheadWidth)
  QG_LINE_VALUE(EndArrowheadStyle, LONG, l.endArrowheadStyle)
  QG_LINE_VALUE(EndArrowheadLength, LONG, l.endArrowheadLength)
  QG_LINE_VALUE(EndArrowheadWidth, LONG, l.endArrowheadWidth)
#undef QG_LINE_VALUE
  HRESULT get_ForeColor(excel::ColorFormat** r) override {
    return Read(Member::LineFormat_ForeColor, r, [&](const model::Shape& s, excel::ColorFormat** out) {
      *out = MakeCom<ColorFormatObject>(coreRef(), s.line.color.rgbOr(model::kBlack)).Detach();
      return S_OK;
    });
  }
};

class FillFormatObject final : public ShapePart<FillFormatObject, excel::FillFormat> {
 public:
  QG_XL_TYPE_NAME("FillFormat")
  using ShapePart::ShapePart;
  HRESULT get_Transparency(FLOAT* r) override {
    return Read(Member::FillFormat_Transparency, r, [&](const model::Shape& s, FLOAT* out) {
      *out = FLOAT(s.fill.transparency);
      return S_OK;
    });
  }
  HRESULT get_Visible(LONG* r) override {
    return Read(Member::FillFormat_Visible, r, [&](const model::Shape& s, LONG* out) {
      *out = Tri(s.fill.visible);
      return S_OK;
    });
  }
  HRESULT get_ForeColor(excel::ColorFormat** r) override {
    return Read(Member::FillFormat_ForeColor, r, [&](const model::Shape& s, excel::ColorFormat** out) {
      *out = MakeCom<ColorFormatObject>(coreRef(), s.fill.color.rgbOr(model::kWhite)).Detach();
      return S_OK;
    });
  }
};

class AdjustmentsObject final : public ShapePart<AdjustmentsObject, excel::Adjustments> {
 public:
  QG_XL_TYPE_NAME("Adjustments")
  using ShapePart::ShapePart;
  HRESULT get_Count(LONG* r) override {
    return Read(Member::Adjustments_Count, r, [&](const model::Shape& s, LONG* out) {
      *out = LONG(s.adjustments.size());
      return S_OK;
    });
  }
  HRESULT get_Item(LONG index, FLOAT* r) override {
    return Read(Member::Adjustments_Item, r, [&](const model::Shape& s, FLOAT* out) -> HRESULT {
      if (index < 1 || size_t(index) > s.adjustments.size()) return E_INVALIDARG;
      *out = FLOAT(s.adjustments[size_t(index - 1)]);
      return S_OK;
    });
  }
};

class ConnectorFormatObject final : public ShapePart<ConnectorFormatObject, excel::ConnectorFormat> {
 public:
  QG_XL_TYPE_NAME("ConnectorFormat")
  using ShapePart::ShapePart;
  HRESULT get_Type(LONG* r) override {
    return Read(Member::ConnectorFormat_Type, r, [&](const model::Shape& s, LONG* out) {
      *out = s.connectorType;
      return S_OK;
    });
  }
};

class ShapeCharactersObject final : public ShapePart<ShapeCharactersObject, excel::Characters> {
 public:
  QG_XL_TYPE_NAME("Characters")
  ShapeCharactersObject(CoreRef core, SheetRef sheet, ShapePath path, int64_t start, int64_t length)
      : ShapePart(std::move(core), sheet, std::move(path)), start_(start), length_(length) {}

  HRESULT get_Count(LONG* r) override {
    return Read(Member::Characters_Count, r, [&](const model::Shape& s, LONG* out) {
      auto [b, e] = Span(s);
      *out = LONG(e - b);
      return S_OK;
    });
  }
  HRESULT get_Font(excel::Font** r) override {
    return Read(Member::Characters_Font, r, [&](const model::Shape& s, excel::Font** out) {
      auto [b, e] = Span(s);
      *out = NewShapeTextFont(coreRef(), sheet_, path_, b, e - b).Detach();
      return S_OK;
    });
  }
  HRESULT get_Text(BSTR* r) override {
    return Read(Member::Characters_Text, r, [&](const model::Shape& s, BSTR* out) {
      auto [b, e] = Span(s);
      *out = AllocBstr(std::u16string_view(s.text.text).substr(b, e - b));
      return S_OK;
    });
  }

 private:
  std::pair<size_t, size_t> Span(const model::Shape& s) const {
    size_t len = s.text.text.size();
    size_t b = size_t(std::clamp<int64_t>(start_ - 1, 0, int64_t(len)));
    size_t e = length_ < 0 ? len : size_t(std::min<int64_t>(int64_t(len), int64_t(b) + length_));
    return {b, e};
  }
  int64_t start_, length_;
};

class TextFrameObject final : public ShapePart<TextFrameObject, excel::TextFrame> {
 public:
  QG_XL_TYPE_NAME("TextFrame")
  using ShapePart::ShapePart;
  HRESULT Characters(VARIANT start, VARIANT length, excel::Characters** r) override {
    return Read(Member::TextFrame_Characters, r, [&](const model::Shape&, excel::Characters** out) -> HRESULT {
      LONG s = 1, n = -1;
      if (!IsMissing(start))
        if (HRESULT hr = ArgToLong(start, &s); FAILED(hr)) return hr;
      if (!IsMissing(length)) {
        if (HRESULT hr = ArgToLong(length, &n); FAILED(hr)) return hr;
        if (n < 0) return kXlError;
      }
      *out = MakeCom<ShapeCharactersObject>(coreRef(), sheet_, path_, s, n).Detach();
      return S_OK;
    });
  }
  HRESULT get_HorizontalAlignment(LONG* r) override {
    return Read(Member::TextFrame_HorizontalAlignment, r, [&](const model::Shape& s, LONG* out) {
      *out = s.text.horizontalAlignment;
      return S_OK;
    });
  }
  HRESULT get_VerticalAlignment(LONG* r) override {
    return Read(Member::TextFrame_VerticalAlignment, r, [&](const model::Shape& s, LONG* out) {
      *out = s.text.verticalAlignment;
      return S_OK;
    });
  }
  HRESULT get_Orientation(LONG* r) override {
    return Read(Member::TextFrame_Orientation, r, [&](const model::Shape& s, LONG* out) {
      *out = s.text.orientation;
      return S_OK;
    });
  }
};

class ControlFormatObject final : public ShapePart<ControlFormatObject, excel::ControlFormat> {
 public:
  QG_XL_TYPE_NAME("ControlFormat")
  using ShapePart::ShapePart;
#define QG_CONTROL_VALUE(Name, expr)                                                          \
  HRESULT get_##Name(LONG* r) override {                                                    \
    return Read(Member::ControlFormat_##Name, r, [&](const model::Shape& s, LONG* out) -> HRESULT { \
      if (!s.control) return kXlError;                                                      \
      const model::FormControl& c = *s.control;                                             \
      *out = LONG(expr);                                                                    \
      return S_OK;                                                                          \
    });                                                                                     \
  }
  QG_CONTROL_VALUE(Value, c.value)
  QG_CONTROL_VALUE(ListIndex, c.listIndex)
  QG_CONTROL_VALUE(Max, c.max)
  QG_CONTROL_VALUE(Min, c.min)
#undef QG_CONTROL_VALUE
  HRESULT get_ListFillRange(BSTR* r) override {
    return Read(Member::ControlFormat_ListFillRange, r, [&](const model::Shape& s, BSTR* out) -> HRESULT {
      if (!s.control) return kXlError;
      *out = AllocBstr(s.control->listFillRange);
      return S_OK;
    });
  }
};

// ---- ActiveX controls through IDispatch -------------------------------------------------------

// An object reachable only through IDispatch, with its own member table.
class DispObject final : public ComObject<DispObject, IDispatch> {
 public:
  DispObject(CoreRef core, std::u16string typeName, std::vector<DispatchMember> members)
      : core_(std::move(core)), dispatcher_(std::move(typeName), std::move(members)) {}
  HRESULT GetTypeInfoCount(UINT* p) override { return dispatcher_.GetTypeInfoCount(p); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** p) override { return dispatcher_.GetTypeInfo(i, l, p); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* n, UINT c, LCID l, DISPID* ids) override {
    return dispatcher_.GetIDsOfNames(riid, n, c, l, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e, UINT* a) override {
    return dispatcher_.Invoke(this, id, riid, l, f, p, r, e, a);
  }
  HostCore& core() { return *core_; }

 private:
  CoreRef core_;
  Dispatcher dispatcher_;
};

// The control itself: its type (e.g. "IMdcCheckBox") and Value, Caption.
CComPtr<IDispatch> NewControlDispatch(const CoreRef& core, const model::ActiveXControl& x) {
  bool checkBox = EqualNoCase(x.typeName, u"IMdcCheckBox") || EqualNoCase(x.progId, u"Forms.CheckBox.1");
  std::u16string value = x.value, caption = x.caption;
  std::vector<DispatchMember> members;
  members.push_back({u"Value", 0, DispatchKind::PropertyGet,
                     [checkBox, value](void* self, const DispatchArgs&, VARIANT* r) -> HRESULT {
                       if (HRESULT hr = static_cast<DispObject*>(self)->core().ledger.Enter(Member::Control_Value); FAILED(hr))
                         return hr;
                       if (checkBox) {
                         bool on = value == u"1" || value == u"-1" || EqualNoCase(value, u"true");
                         SetBool(r, on);
                       } else {
                         SetBstr(r, value);
                       }
                       return S_OK;
                     }});
  members.push_back({u"Caption", 1, DispatchKind::PropertyGet, [caption](void*, const DispatchArgs&, VARIANT* r) {
                       SetBstr(r, caption);
                       return S_OK;
                     }});
  std::u16string type = x.typeName.empty() ? std::u16string(u"IControl") : x.typeName;
  return CComPtr<IDispatch>(MakeCom<DispObject>(core, type, std::move(members)).p());
}

// OLEFormat.Object: the OLEObject, whose "Object" is the control.
CComPtr<IDispatch> NewOleObjectDispatch(const CoreRef& core, const model::ActiveXControl& x) {
  CComPtr<IDispatch> control = NewControlDispatch(core, x);
  std::u16string progId = x.progId;
  std::vector<DispatchMember> members;
  members.push_back({u"Object", 1, DispatchKind::PropertyGet,
                     [control](void* self, const DispatchArgs&, VARIANT* r) -> HRESULT {
                       if (HRESULT hr = static_cast<DispObject*>(self)->core().ledger.Enter(Member::OLEObject_Object); FAILED(hr))
                         return hr;
                       SetDispatch(r, control);
                       return S_OK;
                     }});
  members.push_back({u"progID", 2, DispatchKind::PropertyGet, [progId](void*, const DispatchArgs&, VARIANT* r) {
                       SetBstr(r, progId);
                       return S_OK;
                     }});
  return CComPtr<IDispatch>(MakeCom<DispObject>(core, u"OLEObject", std::move(members)).p());
}

class OleFormatObject final : public ShapePart<OleFormatObject, excel::OLEFormat> {
 public:
  QG_XL_TYPE_NAME("OLEFormat")
  using ShapePart::ShapePart;
  HRESULT get_Object(IDispatch** r) override {
    return Read(Member::OLEFormat_Object, r, [&](const model::Shape& s, IDispatch** out) -> HRESULT {
      if (!s.activeX) return kXlError;
      *out = NewOleObjectDispatch(coreRef(), *s.activeX).Detach();
      return S_OK;
    });
  }
  HRESULT get_progID(BSTR* r) override {
    return Read(Member::OLEFormat_progID, r, [&](const model::Shape& s, BSTR* out) -> HRESULT {
      if (!s.activeX) return kXlError;
      *out = AllocBstr(s.activeX->progId);
      return S_OK;
    });
  }
};

// ---- collections -----------------------------------------------------------------------------

class ShapesObject final : public XlObject<ShapesObject, excel::Shapes> {
 public:
  QG_XL_TYPE_NAME("Shapes")
  ShapesObject(CoreRef core, SheetRef sheet) : XlObject(std::move(core)), sheet_(sheet) {}
  HRESULT get_Count(LONG* r) override {
    return Get(Member::Shapes_Count, r, [&](LONG* out) {
      *out = LONG(sheet_.ws().shapes.size());
      return S_OK;
    });
  }
  HRESULT Item(VARIANT index, excel::Shape** r) override {
    return Get(Member::Shapes_Item, r, [&](excel::Shape** out) -> HRESULT {
      uint32_t i = 0;
      if (HRESULT hr = FindInList(sheet_.ws().shapes, index, &i); FAILED(hr)) return hr;
      *out = NewShape(coreRef(), sheet_, ShapePath{i}).Detach();
      return S_OK;
    });
  }

 private:
  SheetRef sheet_;
};

class GroupShapesObject final : public ShapePart<GroupShapesObject, excel::GroupShapes> {
 public:
  QG_XL_TYPE_NAME("GroupShapes")
  using ShapePart::ShapePart;
  HRESULT get_Count(LONG* r) override {
    return Read(Member::GroupShapes_Count, r, [&](const model::Shape& s, LONG* out) {
      *out = LONG(s.children.size());
      return S_OK;
    });
  }
  HRESULT Item(VARIANT index, excel::Shape** r) override {
    return Read(Member::GroupShapes_Item, r, [&](const model::Shape& s, excel::Shape** out) -> HRESULT {
      uint32_t i = 0;
      if (HRESULT hr = FindInList(s.children, index, &i); FAILED(hr)) return hr;
      ShapePath p = path_;
      p.push_back(i);
      *out = NewShape(coreRef(), sheet_, std::move(p)).Detach();
      return S_OK;
    });
  }
};

// ---- Shape -----------------------------------------------------------------------------------

bool HasTextFrame(const model::Shape& s) {
  switch (s.kind) {
    case ShapeKind::AutoShape:
    case ShapeKind::TextBox:
    case ShapeKind::FormControl:
    case ShapeKind::Comment:
    case ShapeKind::Freeform: return true;
    default: return false;  // lines, connectors, groups, pictures, charts, ActiveX and OLE objects
  }
}

class ShapeObject final : public ShapePart<ShapeObject, excel::Shape> {
 public:
  QG_XL_TYPE_NAME("Shape")
  using ShapePart::ShapePart;

#define QG_SHAPE_VALUE(Name, Type, expr)                                             \
  HRESULT get_##Name(Type* r) override {                                           \
    return Read(Member::Shape_##Name, r, [&](const model::Shape& s, Type* out) { \
      *out = Type(expr);                                                           \
      return S_OK;                                                                 \
    });                                                                            \
  }
  QG_SHAPE_VALUE(Left, FLOAT, s.left)
  QG_SHAPE_VALUE(Top, FLOAT, s.top)
  QG_SHAPE_VALUE(Width, FLOAT, s.width)
  QG_SHAPE_VALUE(Height, FLOAT, s.height)
  QG_SHAPE_VALUE(Rotation, FLOAT, s.rotation)
  QG_SHAPE_VALUE(Visible, LONG, Tri(s.visible))
  QG_SHAPE_VALUE(HorizontalFlip, LONG, Tri(s.flipH))
  QG_SHAPE_VALUE(VerticalFlip, LONG, Tri(s.flipV))
  QG_SHAPE_VALUE(Connector, LONG, Tri(s.connector))
  QG_SHAPE_VALUE(Type, LONG, s.type)
  QG_SHAPE_VALUE(AutoShapeType, LONG, s.autoShapeType)
#undef QG_SHAPE_VALUE

  HRESULT get_Name(BSTR* r) override {
    return Read(Member::Shape_Name, r, [&](const model::Shape& s, BSTR* out) {
      *out = AllocBstr(s.name);
      return S_OK;
    });
  }
  HRESULT get_Line(excel::LineFormat** r) override { return Part<LineFormatObject>(Member::Shape_Line, r); }
  HRESULT get_Fill(excel::FillFormat** r) override { return Part<FillFormatObject>(Member::Shape_Fill, r); }
  HRESULT get_Adjustments(excel::Adjustments** r) override {
    return Part<AdjustmentsObject>(Member::Shape_Adjustments, r);
  }
  HRESULT get_ConnectorFormat(excel::ConnectorFormat** r) override {
    return Part<ConnectorFormatObject>(Member::Shape_ConnectorFormat, r,
                                       [](const model::Shape& s) { return s.connector ? S_OK : kMsoWrongShape; });
  }
  HRESULT get_GroupItems(excel::GroupShapes** r) override {
    return Part<GroupShapesObject>(Member::Shape_GroupItems, r, [](const model::Shape& s) {
      return s.kind == ShapeKind::Group ? S_OK : kMsoWrongShape;
    });
  }
  HRESULT get_TextFrame(excel::TextFrame** r) override {
    return Part<TextFrameObject>(Member::Shape_TextFrame, r,
                                 [](const model::Shape& s) { return HasTextFrame(s) ? S_OK : kXlError; });
  }
  HRESULT get_ControlFormat(excel::ControlFormat** r) override {
    return Part<ControlFormatObject>(Member::Shape_ControlFormat, r, [](const model::Shape& s) {
      return s.kind == ShapeKind::FormControl && s.control ? S_OK : kXlError;
    });
  }
  HRESULT get_FormControlType(LONG* r) override {
    return Read(Member::Shape_FormControlType, r, [&](const model::Shape& s, LONG* out) -> HRESULT {
      if (s.kind != ShapeKind::FormControl || !s.control) return kXlError;
      *out = s.control->controlType;
      return S_OK;
    });
  }
  HRESULT get_OLEFormat(excel::OLEFormat** r) override {
    return Part<OleFormatObject>(Member::Shape_OLEFormat, r,
                                 [](const model::Shape& s) { return s.activeX ? S_OK : kXlError; });
  }

  HRESULT Copy() override {
    return Do(Member::Shape_Copy, [&]() -> HRESULT {
      const model::Shape* s = ResolveShape(sheet_, path_);
      if (!s) return kXlError;
      std::vector<ClipboardItem> items;
      if (s->kind == ShapeKind::Picture) {
        // The encoded images; a picture whose data cannot be read is copied as its frame, as
        // Excel copies the placeholder it shows, and noted.
        std::string reason;
        if (s->picture)
          for (picture::EncodedImage& image :
               picture::PictureClipboardImages(*s->picture, s->width, s->height, s->flipH, s->flipV, &reason, s->crop))
            items.push_back({std::move(image.formatName), false, 0, 0, std::move(image.bytes)});
        if (!items.empty()) return Put(std::move(items));
        core().NotePictureProblem(s->name, reason.empty() ? "its data cannot be read" : reason);
      }
      if (auto wmf = Metafile(*s)) items.push_back(std::move(*wmf));
      return Put(std::move(items));
    });
  }
  HRESULT CopyPicture(VARIANT, VARIANT format) override {
    return Do(Member::Shape_CopyPicture, [&]() -> HRESULT {
      LONG f = excel::xlPicture;
      if (!IsMissing(format))
        if (HRESULT hr = ArgToLong(format, &f); FAILED(hr)) return hr;
      if (f != excel::xlPicture && f != excel::xlBitmap) return kXlError;
      if (f == excel::xlBitmap) return E_NOTIMPL;  // bitmaps are not offered
      const model::Shape* s = ResolveShape(sheet_, path_);
      if (!s) return kXlError;
      std::vector<ClipboardItem> items;
      if (auto wmf = Metafile(*s)) items.push_back(std::move(*wmf));
      return Put(std::move(items));
    });
  }

 private:
  template <class P, class Check>
  HRESULT Part(Member m, typename P::PrimaryInterface** r, Check check) {
    using I = typename P::PrimaryInterface;
    return Read(m, r, [&](const model::Shape& s, I** out) -> HRESULT {
      if (HRESULT hr = check(s); FAILED(hr)) return hr;
      *out = MakeCom<P>(coreRef(), sheet_, path_).Detach();
      return S_OK;
    });
  }
  template <class P>
  HRESULT Part(Member m, typename P::PrimaryInterface** r) {
    return Part<P>(m, r, [](const model::Shape&) { return S_OK; });
  }

  std::optional<ClipboardItem> Metafile(const model::Shape& s) {
    if (!core().pictureRenderer) return std::nullopt;
    auto bytes = core().pictureRenderer->RenderMetafile(*sheet_.wb, s, s.width, s.height);
    if (!bytes) return std::nullopt;
    ClipboardItem item;
    item.metafile = true;
    item.xExtHimetric = int32_t(std::lround(s.width * 2540.0 / 72.0));
    item.yExtHimetric = int32_t(std::lround(s.height * 2540.0 / 72.0));
    item.bytes = std::move(*bytes);
    return item;
  }
  HRESULT Put(std::vector<ClipboardItem> items) {
    if (!core().clipboard) return E_NOTIMPL;  // no clipboard to put anything on
    if (items.empty()) return kXlError;     // nothing Excel could offer for this shape
    return core().clipboard->Put(std::move(items));
  }
};

}  // namespace

CComPtr<excel::Shapes> NewShapes(const CoreRef& core, const SheetRef& sheet) {
  return CComPtr<excel::Shapes>(MakeCom<ShapesObject>(core, sheet).p());
}
CComPtr<excel::Shape> NewShape(const CoreRef& core, const SheetRef& sheet, ShapePath path) {
  return CComPtr<excel::Shape>(MakeCom<ShapeObject>(core, sheet, std::move(path)).p());
}

}  // namespace qg::host
