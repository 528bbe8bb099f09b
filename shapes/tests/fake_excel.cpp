/*
 * Answers the Excel interfaces the shape reader calls from model shapes held in memory. A test
 * fills a Host, passes it with its shapes to a factory at the end, and walks down from there:
 * worksheet to collection to shape to line, fill, text or control, with child objects made on
 * demand. The Host is shared by reference; getters that take part in failure injection go through
 * Host::Check, which records the call and returns the injected error. Host and shapes must outlive
 * the objects made from them, since worksheets, collections and shapes refer to them, while format
 * objects copy their part of the model.
 */
#include "shapes/tests/fake_excel.h"

#include <cstring>

#include "host/picture/shape_picture.h"
#include "platform/com/dispatch.h"
#include "platform/win/clipboard.h"

namespace fake {

namespace qm = qg::model;

// Records before looking for a failure, so calls also lists the calls that then fail. An exact
// entry wins over "*": with {A, "*"} = E_FAIL and {A, "Left"} = S_OK, Left still works on A while
// its other checked members fail.
HRESULT Host::Check(const std::u16string& shape, const char* member) {
  if (recordCalls) {
    // Cuts each UTF-16 unit down to a char, so the recorded name equals the shape name only for
    // ASCII. The lookup below uses the full name and is not affected.
    std::string name(shape.begin(), shape.end());
    calls.push_back(name + "." + member);
  }
  auto it = failures.find({shape, member});
  if (it == failures.end()) it = failures.find({shape, "*"});
  return it == failures.end() ? S_OK : it->second;
}

namespace {

// IDispatch of the fakes: not used by the shape reader, so answered with E_NOTIMPL.
template <class Derived, class I>
class Fake : public ComObject<Derived, I> {
 public:
  // Zero is COM's answer for an object without type information, which fits the E_NOTIMPL of
  // GetTypeInfo.
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

template <class T, class I>
HRESULT Out(CComPtr<T> object, I** result) {
  *result = object.Detach();
  return S_OK;
}

// The length is passed on, so text with embedded zero characters stays whole. The caller owns the
// BSTR and frees it with SysFreeString.
HRESULT OutBstr(std::u16string_view s, BSTR* result) {
  *result = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return S_OK;
}

// Office's true is -1, not 1, so a bool converted directly would not compare equal to msoTrue.
LONG Tri(bool b) { return b ? excel::msoTrue : excel::msoFalse; }

// Leaves the calling method with the injected error, before later lines touch the out parameter.
// It works only in classes with members m_host and m_name; the do/while makes it a single
// statement, so it can stand after an if without braces.
#define FAKE_CHECK(member)                                  \
  do {                                                      \
    if (HRESULT hr_ = m_host.Check(m_name, member); FAILED(hr_)) return hr_; \
  } while (0)

// Serves both line and fill of a shape, and both use the key "ColorFormat.RGB". To make just one
// of the two colours fail, inject at "Line.ForeColor" or "Fill.ForeColor" instead.
class FakeColor : public Fake<FakeColor, excel::ColorFormat> {
 public:
  FakeColor(Host& host, std::u16string name, LONG rgb) : m_host(host), m_name(std::move(name)), m_rgb(rgb) {}
  HRESULT get_RGB(LONG* r) override {
    FAKE_CHECK("ColorFormat.RGB");
    *r = m_rgb;
    return S_OK;
  }

 private:
  Host& m_host;
  std::u16string m_name;
  LONG m_rgb;
};

// Holds a copy of the line format, so an object already handed out keeps its values when the test
// changes the model shape afterwards.
class FakeLine : public Fake<FakeLine, excel::LineFormat> {
 public:
  FakeLine(Host& host, std::u16string name, const qm::LineFormat& l) : m_host(host), m_name(std::move(name)), m_l(l) {}
  HRESULT get_Weight(FLOAT* r) override {
    FAKE_CHECK("Line.Weight");
    *r = static_cast<FLOAT>(m_l.weight);
    return S_OK;
  }
  HRESULT get_Transparency(FLOAT* r) override {
    FAKE_CHECK("Line.Transparency");
    *r = static_cast<FLOAT>(m_l.transparency);
    return S_OK;
  }
  // The value is stored before the check, here and in get_Visible, so *r is set even when a
  // failure is injected. Weight and Transparency leave it untouched in that case.
  HRESULT get_DashStyle(LONG* r) override {
    *r = m_l.dashStyle;
    return m_host.Check(m_name, "Line.DashStyle");
  }
  HRESULT get_Visible(LONG* r) override {
    *r = Tri(m_l.visible);
    return m_host.Check(m_name, "Line.Visible");
  }
  HRESULT get_ForeColor(excel::ColorFormat** r) override {
    FAKE_CHECK("Line.ForeColor");
    // Black is the fallback handed to rgbOr for lines; fills pass white.
    return Out(MakeCom<FakeColor>(m_host, m_name, static_cast<LONG>(m_l.color.rgbOr(qm::kBlack))), r);
  }
  HRESULT get_BeginArrowheadStyle(LONG* r) override { return Get(r, m_l.beginArrowheadStyle); }
  HRESULT get_BeginArrowheadLength(LONG* r) override { return Get(r, m_l.beginArrowheadLength); }
  HRESULT get_BeginArrowheadWidth(LONG* r) override { return Get(r, m_l.beginArrowheadWidth); }
  HRESULT get_EndArrowheadStyle(LONG* r) override { return Get(r, m_l.endArrowheadStyle); }
  HRESULT get_EndArrowheadLength(LONG* r) override { return Get(r, m_l.endArrowheadLength); }
  HRESULT get_EndArrowheadWidth(LONG* r) override { return Get(r, m_l.endArrowheadWidth); }

 private:
  // The six arrowhead getters share the key "Line.Arrowhead": one injected entry fails them all,
  // and reading all six records the same text six times.
  HRESULT Get(LONG* r, LONG v) {
    FAKE_CHECK("Line.Arrowhead");
    *r = v;
    return S_OK;
  }
  Host& m_host;
  std::u16string m_name;
  qm::LineFormat m_l;
};

class FakeFill : public Fake<FakeFill, excel::FillFormat> {
 public:
  FakeFill(Host& host, std::u16string name, const qm::FillFormat& f) : m_host(host), m_name(std::move(name)), m_f(f) {}
  HRESULT get_Transparency(FLOAT* r) override {
    FAKE_CHECK("Fill.Transparency");
    *r = static_cast<FLOAT>(m_f.transparency);
    return S_OK;
  }
  HRESULT get_Visible(LONG* r) override {
    FAKE_CHECK("Fill.Visible");
    *r = Tri(m_f.visible);
    return S_OK;
  }
  HRESULT get_ForeColor(excel::ColorFormat** r) override {
    FAKE_CHECK("Fill.ForeColor");
    return Out(MakeCom<FakeColor>(m_host, m_name, static_cast<LONG>(m_f.color.rgbOr(qm::kWhite))), r);
  }

 private:
  Host& m_host;
  std::u16string m_name;
  qm::FillFormat m_f;
};

// Adjustment values are doubles in the model and go out as FLOAT, so a test should compare them
// with a tolerance or use values a float holds exactly, such as 0.25.
class FakeAdjustments : public Fake<FakeAdjustments, excel::Adjustments> {
 public:
  FakeAdjustments(Host& host, std::u16string name, std::vector<double> a)
      : m_host(host), m_name(std::move(name)), m_a(std::move(a)) {}
  HRESULT get_Count(LONG* r) override {
    FAKE_CHECK("Adjustments.Count");
    *r = static_cast<LONG>(m_a.size());
    return S_OK;
  }
  HRESULT get_Item(LONG index, FLOAT* r) override {
    FAKE_CHECK("Adjustments.Item");
    // Indexes count from 1 as in Excel. With two adjustments, 1 and 2 read m_a[0] and m_a[1],
    // while 0 and 3 give E_INVALIDARG. The check above comes first, so an injected error hides a
    // bad index.
    if (index < 1 || index > static_cast<LONG>(m_a.size())) return E_INVALIDARG;
    *r = static_cast<FLOAT>(m_a[index - 1]);
    return S_OK;
  }

 private:
  Host& m_host;
  std::u16string m_name;
  std::vector<double> m_a;
};

// Has no Host, so reading Type is neither recorded nor made to fail; a test injects at the shape's
// "ConnectorFormat" instead.
class FakeConnectorFormat : public Fake<FakeConnectorFormat, excel::ConnectorFormat> {
 public:
  explicit FakeConnectorFormat(LONG type) : m_type(type) {}
  HRESULT get_Type(LONG* r) override {
    *r = m_type;
    return S_OK;
  }

 private:
  LONG m_type;
};

// Answers with VARIANTs, as Excel's Font does. It has no Host either, so failures for fonts have
// to be injected earlier, at "TextFrame.Characters".
class FakeFont : public Fake<FakeFont, excel::Font> {
 public:
  explicit FakeFont(const qm::Font& f) : m_f(f) {}
  HRESULT get_Bold(VARIANT* r) override { return Put(r, _variant_t(m_f.bold)); }
  HRESULT get_Italic(VARIANT* r) override { return Put(r, _variant_t(m_f.italic)); }
  HRESULT get_Underline(VARIANT* r) override { return Put(r, _variant_t(static_cast<long>(m_f.underline))); }
  HRESULT get_Strikethrough(VARIANT* r) override { return Put(r, _variant_t(m_f.strikethrough)); }
  HRESULT get_Color(VARIANT* r) override {
    // The colour goes out as a double, the type Excel itself uses for Color, so the reader's
    // conversion is exercised too.
    return Put(r, _variant_t(static_cast<double>(m_f.color.rgbOr(qm::kBlack))));
  }
  HRESULT get_ColorIndex(VARIANT* r) override { return Put(r, _variant_t(1L)); }
  HRESULT get_Size(VARIANT* r) override { return Put(r, _variant_t(m_f.size)); }
  HRESULT get_Superscript(VARIANT* r) override { return Put(r, _variant_t(false)); }
  HRESULT get_Subscript(VARIANT* r) override { return Put(r, _variant_t(false)); }
  HRESULT get_Name(VARIANT* r) override { return Put(r, _variant_t(std::u16string_view(m_f.name))); }

 private:
  // VariantCopy clears the destination before it writes, so the caller must pass an initialised
  // VARIANT; a random vt there could make it free a pointer that was never allocated.
  static HRESULT Put(VARIANT* r, const _variant_t& v) { return VariantCopy(r, &v); }
  qm::Font m_f;
};

// A run of text with one font for the whole run. The font is fixed by FakeTextFrame::Characters
// when the run is made, so mixed formatting inside a run is not reported.
class FakeCharacters : public Fake<FakeCharacters, excel::Characters> {
 public:
  FakeCharacters(std::u16string text, const qm::Font& font) : m_text(std::move(text)), m_font(font) {}
  HRESULT get_Count(LONG* r) override {
    *r = static_cast<LONG>(m_text.size());
    return S_OK;
  }
  HRESULT get_Font(excel::Font** r) override { return Out(MakeCom<FakeFont>(m_font), r); }
  HRESULT get_Text(BSTR* r) override { return OutBstr(m_text, r); }

 private:
  std::u16string m_text;
  qm::Font m_font;
};

class FakeTextFrame : public Fake<FakeTextFrame, excel::TextFrame> {
 public:
  FakeTextFrame(Host& host, std::u16string name, const qm::ShapeText& t)
      : m_host(host), m_name(std::move(name)), m_t(t) {}
  // An omitted optional argument arrives as VT_ERROR and keeps its default: from the start, or the
  // whole length. For "Hello", start 2 and length 3 give from = 1, count = 3 and the text "ell";
  // start 2 alone gives "ello", as substr stops at the end.
  HRESULT Characters(VARIANT start, VARIANT length, excel::Characters** r) override {
    FAKE_CHECK("TextFrame.Characters");
    std::size_t from = 0, count = m_t.text.size();
    // Turns the 1-based start into an offset. Zero and negative starts count as 1; without the
    // clamp, the subtraction would give a negative number and the cast a huge offset.
    if (start.vt != VT_ERROR) from = static_cast<std::size_t>(std::max<long>(1, static_cast<long>(_variant_t(start))) - 1);
    if (length.vt != VT_ERROR) count = static_cast<std::size_t>(std::max<long>(0, static_cast<long>(_variant_t(length))));
    // substr throws when the offset lies beyond the end, and an exception must not leave a COM
    // method. A start past the text therefore gives an empty run.
    const std::u16string text = from < m_t.text.size() ? m_t.text.substr(from, count) : std::u16string();
    // The font is the one at the first character of the run, so a reader finds font changes by
    // asking for shorter runs.
    return Out(MakeCom<FakeCharacters>(text, m_t.FontAt(from)), r);
  }
  HRESULT get_HorizontalAlignment(LONG* r) override {
    *r = m_t.horizontalAlignment;
    return m_host.Check(m_name, "TextFrame.HorizontalAlignment");
  }
  HRESULT get_VerticalAlignment(LONG* r) override {
    *r = m_t.verticalAlignment;
    return m_host.Check(m_name, "TextFrame.VerticalAlignment");
  }
  HRESULT get_Orientation(LONG* r) override {
    *r = m_t.orientation;
    return m_host.Check(m_name, "TextFrame.Orientation");
  }

 private:
  Host& m_host;
  std::u16string m_name;
  qm::ShapeText m_t;
};

// Value, ListIndex and ListFillRange can be made to fail by name. Max and Min skip the check, so a
// "*" entry does not reach them and they do not show up in calls.
class FakeControlFormat : public Fake<FakeControlFormat, excel::ControlFormat> {
 public:
  FakeControlFormat(Host& host, std::u16string name, const qm::FormControl& c)
      : m_host(host), m_name(std::move(name)), m_c(c) {}
  HRESULT get_Value(LONG* r) override {
    FAKE_CHECK("ControlFormat.Value");
    *r = m_c.value;
    return S_OK;
  }
  HRESULT get_ListIndex(LONG* r) override {
    FAKE_CHECK("ControlFormat.ListIndex");
    *r = m_c.listIndex;
    return S_OK;
  }
  HRESULT get_ListFillRange(BSTR* r) override {
    FAKE_CHECK("ControlFormat.ListFillRange");
    return OutBstr(m_c.listFillRange, r);
  }
  HRESULT get_Max(LONG* r) override {
    *r = m_c.max;
    return S_OK;
  }
  HRESULT get_Min(LONG* r) override {
    *r = m_c.min;
    return S_OK;
  }

 private:
  Host& m_host;
  std::u16string m_name;
  qm::FormControl m_c;
};

// An ActiveX control object: its type information names typeName; Value is a boolean for a
// check box, text otherwise.
class FakeControl : public ComObject<FakeControl, IDispatch> {
 public:
  explicit FakeControl(const qm::ActiveXControl& c)
      : m_c(c),
        m_dispatch(c.typeName, {{u"Value", 1, DispatchKind::PropertyGet,
                                 [](void* self, const DispatchArgs&, VARIANT* result) {
                                   // The table entry receives the object as void*. The cast is
                                   // valid because Invoke passes this as a FakeControl*; passing a
                                   // base class pointer there could shift the address.
                                   auto* me = static_cast<FakeControl*>(self);
                                   // For the type name IMdcCheckBox only the text "1" reads as
                                   // true; "0", "true" and an empty value read as false. Other
                                   // types hand out the stored text unchanged.
                                   _variant_t v = me->m_c.typeName == u"IMdcCheckBox"
                                                      ? _variant_t(me->m_c.value == u"1")
                                                      : _variant_t(std::u16string_view(me->m_c.value));
                                   return VariantCopy(result, &v);
                                 }}}) {}
  HRESULT GetTypeInfoCount(UINT* n) override { return m_dispatch.GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return m_dispatch.GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {
    return m_dispatch.GetIDsOfNames(riid, names, n, l, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e, UINT* a) override {
    // Passes this so that the table's function can reach m_c. The control is reached by late
    // binding: the caller looks up the id of "Value" and then invokes it.
    return m_dispatch.Invoke(this, id, riid, l, f, p, r, e, a);
  }

 private:
  qm::ActiveXControl m_c;
  Dispatcher m_dispatch;
};

// The OLE object of an ActiveX shape: its "Object" property is the control.
class FakeOleObject : public ComObject<FakeOleObject, IDispatch> {
 public:
  // The control is made once here and kept, so repeated reads of "Object" on this OLE object
  // return the same control.
  explicit FakeOleObject(const qm::ActiveXControl& c)
      : m_control(MakeCom<FakeControl>(c)),
        m_dispatch(u"OLEObject", {{u"Object", 1, DispatchKind::PropertyGet,
                                   [](void* self, const DispatchArgs&, VARIANT* result) {
                                     auto* me = static_cast<FakeOleObject*>(self);
                                     _variant_t v(static_cast<IDispatch*>(me->m_control.p()));
                                     // VariantCopy adds a reference for the caller, and v releases
                                     // its own when it goes out of scope, so the control's count
                                     // stays balanced.
                                     return VariantCopy(result, &v);
                                   }}}) {}
  HRESULT GetTypeInfoCount(UINT* n) override { return m_dispatch.GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return m_dispatch.GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {
    return m_dispatch.GetIDsOfNames(riid, names, n, l, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e, UINT* a) override {
    return m_dispatch.Invoke(this, id, riid, l, f, p, r, e, a);
  }

 private:
  CComPtr<FakeControl> m_control;
  Dispatcher m_dispatch;
};

class FakeOleFormat : public Fake<FakeOleFormat, excel::OLEFormat> {
 public:
  explicit FakeOleFormat(const qm::ActiveXControl& c) : m_c(c) {}
  // Makes a new OLE object, and with it a new control, on each call. Two reads therefore give
  // different pointers with equal contents.
  HRESULT get_Object(IDispatch** r) override { return Out(MakeCom<FakeOleObject>(m_c), r); }
  HRESULT get_progID(BSTR* r) override { return OutBstr(m_c.progId, r); }

 private:
  qm::ActiveXControl m_c;
};

class FakeGroupShapes;

// Puts what a copy of the shape offers on the clipboard.
void PutOnClipboard(Host& host, const qm::Shape& s, bool asPicture) {
  OpenClipboard(nullptr);
  // Emptied in every case, so a picture without an entry in pictureData, or a picture copied with
  // asPicture, leaves an empty clipboard and not the contents of an earlier copy.
  EmptyClipboard();
  auto data = host.pictureData.find(s.name);
  // Encoded bytes are offered for Copy on a picture only. Other kinds get the metafile below for
  // Copy and CopyPicture alike.
  if (!asPicture && s.kind == qm::ShapeKind::Picture && data != host.pictureData.end()) {
    // Follows the order of the vector, which is the order in which the formats are later
    // enumerated, so a test can put a less wanted format first.
    for (const auto& [format, bytes] : data->second) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
      GlobalUnlock(h);
      // From here the clipboard owns the memory, so it must be unlocked before and not freed
      // afterwards.
      SetClipboardData(RegisterClipboardFormatW(format.c_str()), h);
    }
  } else if (s.kind != qm::ShapeKind::Picture) {
    const qg::picture::MetafilePicture pic = qg::picture::RenderShapePicture(s);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(h));
    mfp->mm = pic.mapMode;
    mfp->xExt = pic.xExt;
    mfp->yExt = pic.yExt;
    // The metafile handle inside the block passes to the clipboard together with the block, so it
    // is not deleted here.
    mfp->hMF = SetMetaFileBitsEx(static_cast<UINT>(pic.wmf.size()), pic.wmf.data());
    GlobalUnlock(h);
    SetClipboardData(CF_METAFILEPICT, h);
  }
  CloseClipboard();
}

// Refers to the model shape, so later changes to the model show in Left, Name and the other direct
// properties. Line, fill, text and similar objects are snapshots taken when their getter runs.
class FakeShape : public Fake<FakeShape, excel::Shape> {
 public:
  FakeShape(Host& host, const qm::Shape& s) : m_host(host), m_name(s.name), m_s(s) {}
  HRESULT get_Left(FLOAT* r) override { return F(r, m_s.left, "Left"); }
  HRESULT get_Top(FLOAT* r) override { return F(r, m_s.top, "Top"); }
  HRESULT get_Width(FLOAT* r) override { return F(r, m_s.width, "Width"); }
  HRESULT get_Height(FLOAT* r) override { return F(r, m_s.height, "Height"); }
  HRESULT get_Rotation(FLOAT* r) override { return F(r, m_s.rotation, "Rotation"); }
  HRESULT get_Visible(LONG* r) override { return L(r, Tri(m_s.visible), "Visible"); }
  HRESULT get_HorizontalFlip(LONG* r) override { return L(r, Tri(m_s.flipH), "HorizontalFlip"); }
  HRESULT get_VerticalFlip(LONG* r) override { return L(r, Tri(m_s.flipV), "VerticalFlip"); }
  HRESULT get_Connector(LONG* r) override { return L(r, Tri(m_s.connector), "Connector"); }
  HRESULT get_Type(LONG* r) override { return L(r, m_s.type, "Type"); }
  HRESULT get_AutoShapeType(LONG* r) override { return L(r, m_s.autoShapeType, "AutoShapeType"); }
  HRESULT get_Name(BSTR* r) override {
    FAKE_CHECK("Name");
    return OutBstr(m_s.name, r);
  }
  HRESULT get_Line(excel::LineFormat** r) override {
    FAKE_CHECK("Line");
    return Out(MakeCom<FakeLine>(m_host, m_name, m_s.line), r);
  }
  HRESULT get_Fill(excel::FillFormat** r) override {
    FAKE_CHECK("Fill");
    return Out(MakeCom<FakeFill>(m_host, m_name, m_s.fill), r);
  }
  HRESULT get_Adjustments(excel::Adjustments** r) override {
    FAKE_CHECK("Adjustments");
    return Out(MakeCom<FakeAdjustments>(m_host, m_name, m_s.adjustments), r);
  }
  HRESULT get_ConnectorFormat(excel::ConnectorFormat** r) override {
    FAKE_CHECK("ConnectorFormat");
    // The check above runs first, so asking a plain shape for its connector format is still
    // recorded before it fails with E_FAIL. TextFrame has no such condition and is answered for
    // any shape.
    if (!m_s.connector) return E_FAIL;
    return Out(MakeCom<FakeConnectorFormat>(m_s.connectorType), r);
  }
  // Defined further down: it creates a FakeCollection, and FakeCollection in turn creates
  // FakeShape objects, so one of the two has to be declared first.
  HRESULT get_GroupItems(excel::GroupShapes** r) override;
  HRESULT get_TextFrame(excel::TextFrame** r) override {
    FAKE_CHECK("TextFrame");
    return Out(MakeCom<FakeTextFrame>(m_host, m_name, m_s.text), r);
  }
  HRESULT get_ControlFormat(excel::ControlFormat** r) override {
    FAKE_CHECK("ControlFormat");
    if (!m_s.control) return E_FAIL;
    return Out(MakeCom<FakeControlFormat>(m_host, m_name, *m_s.control), r);
  }
  HRESULT get_FormControlType(LONG* r) override {
    // Here the model is tested before the Host, so a shape without a form control fails without an
    // entry in calls, unlike get_ControlFormat.
    if (!m_s.control) return E_FAIL;
    return L(r, m_s.control->controlType, "FormControlType");
  }
  HRESULT get_OLEFormat(excel::OLEFormat** r) override {
    FAKE_CHECK("OLEFormat");
    if (!m_s.activeX) return E_FAIL;
    return Out(MakeCom<FakeOleFormat>(*m_s.activeX), r);
  }
  // An injected failure returns before the clipboard is opened, so the old contents stay there,
  // and a reader that ignores the error would pick them up.
  HRESULT Copy() override {
    FAKE_CHECK("Copy");
    PutOnClipboard(m_host, m_s, false);
    return S_OK;
  }
  // Both arguments, appearance and format in Excel, are ignored.
  HRESULT CopyPicture(VARIANT, VARIANT) override {
    FAKE_CHECK("CopyPicture");
    PutOnClipboard(m_host, m_s, true);
    return S_OK;
  }

 private:
  // F and L carry the numeric properties: check under the member's name, then store. A new
  // property needs only a name that tests can use as failure key.
  HRESULT F(FLOAT* r, double v, const char* member) {
    FAKE_CHECK(member);
    *r = static_cast<FLOAT>(v);
    return S_OK;
  }
  HRESULT L(LONG* r, LONG v, const char* member) {
    FAKE_CHECK(member);
    *r = v;
    return S_OK;
  }
  Host& m_host;
  std::u16string m_name;
  const qm::Shape& m_s;
};

// One class for the sheet's Shapes and a group's GroupItems, which differ only in the interface I.
// It refers to the vector, so the test must not add or remove shapes while objects made from it
// are in use.
template <class I>
class FakeCollection : public Fake<FakeCollection<I>, I> {
 public:
  FakeCollection(Host& host, const std::vector<qm::Shape>& shapes) : m_host(host), m_shapes(shapes) {}
  HRESULT get_Count(LONG* r) override {
    *r = static_cast<LONG>(m_shapes.size());
    return S_OK;
  }
  HRESULT Item(VARIANT index, excel::Shape** r) override {
    // Noted before the index is validated, so a test also sees the types of rejected indexes.
    m_host.itemIndexTypes.insert(index.vt);
    // Accepts VT_I4 from 1 to the count. With three shapes, 3 gives m_shapes[2], while 0, 4, a
    // name or a VT_I2 gives E_INVALIDARG.
    if (index.vt != VT_I4 || index.lVal < 1 || index.lVal > static_cast<LONG>(m_shapes.size())) return E_INVALIDARG;
    const qm::Shape& s = m_shapes[static_cast<std::size_t>(index.lVal - 1)];
    // The key is the shape's own name, so a test can make one shape unreachable while its
    // neighbours are still returned.
    if (HRESULT hr = m_host.Check(s.name, "Item"); FAILED(hr)) return hr;
    return Out(MakeCom<FakeShape>(m_host, s), r);
  }

 private:
  Host& m_host;
  const std::vector<qm::Shape>& m_shapes;
};

HRESULT FakeShape::get_GroupItems(excel::GroupShapes** r) {
  FAKE_CHECK("GroupItems");
  // Kinds other than Group have no items and fail with E_FAIL. Children are shapes like any
  // others, so nested groups work by the same path.
  if (m_s.kind != qm::ShapeKind::Group) return E_FAIL;
  return Out(MakeCom<FakeCollection<excel::GroupShapes>>(m_host, m_s.children), r);
}

// Fills in property getters the reader does not need. They leave the out parameter unwritten, so a
// test that reaches one sees E_NOTIMPL and not a made-up value.
#define NOT_USED_GET(Type, Name) \
  HRESULT get_##Name(Type*) override { return E_NOTIMPL; }

// A one-column list of texts seen from the cell at m_first. Each cell object carries the whole
// list, so it can go on to the cells below it.
class FakeRange : public Fake<FakeRange, excel::Range> {
 public:
  FakeRange(std::vector<std::u16string> cells, std::size_t first) : m_cells(std::move(cells)), m_first(first) {}
  HRESULT get_Address(VARIANT, VARIANT, LONG, VARIANT, VARIANT, BSTR*) override { return E_NOTIMPL; }
  NOT_USED_GET(VARIANT, Name)
  NOT_USED_GET(excel::Range*, Rows)
  NOT_USED_GET(excel::Range*, Columns)
  NOT_USED_GET(LONG, Count)
  NOT_USED_GET(LONG, Row)
  NOT_USED_GET(LONG, Column)
  HRESULT get_Item(VARIANT row, VARIANT column, VARIANT* result) override {
    // Takes VT_I4 indexes and column 1 only, since the list has a single column. There is no upper
    // limit on the row, as a sheet goes on below the list.
    if (row.vt != VT_I4 || column.vt != VT_I4 || column.lVal != 1 || row.lVal < 1) return E_INVALIDARG;
    // Rows are relative to this range: from m_first = 0, row 3 gives 2, and row 2 of that cell
    // gives 3.
    CComPtr<FakeRange> cell = MakeCom<FakeRange>(m_cells, m_first + static_cast<std::size_t>(row.lVal - 1));
    _variant_t v(static_cast<IDispatch*>(cell.p()));
    return VariantCopy(result, &v);
  }
  HRESULT Find(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, LONG, VARIANT, VARIANT, VARIANT, excel::Range**) override {
    return E_NOTIMPL;
  }
  NOT_USED_GET(VARIANT, Left)
  NOT_USED_GET(VARIANT, Top)
  NOT_USED_GET(VARIANT, Width)
  NOT_USED_GET(VARIANT, Height)
  NOT_USED_GET(excel::Range*, MergeArea)
  HRESULT get_Text(VARIANT* r) override {
    // Past the end of the list a cell reads as empty text, as a blank cell does, so a loop can
    // stop at the first empty one.
    _variant_t v(std::u16string_view(m_first < m_cells.size() ? m_cells[m_first] : std::u16string()));
    return VariantCopy(r, &v);
  }
  NOT_USED_GET(VARIANT, Value)
  NOT_USED_GET(VARIANT, HasFormula)
  NOT_USED_GET(VARIANT, Formula)
  NOT_USED_GET(VARIANT, HorizontalAlignment)
  NOT_USED_GET(VARIANT, VerticalAlignment)
  NOT_USED_GET(VARIANT, Orientation)
  NOT_USED_GET(VARIANT, IndentLevel)
  NOT_USED_GET(VARIANT, WrapText)
  NOT_USED_GET(excel::Interior*, Interior)
  NOT_USED_GET(excel::Font*, Font)
  NOT_USED_GET(excel::Borders*, Borders)
  HRESULT get_Characters(VARIANT, VARIANT, excel::Characters**) override { return E_NOTIMPL; }
  NOT_USED_GET(excel::FormatConditions*, FormatConditions)
  NOT_USED_GET(excel::Areas*, Areas)
  HRESULT Activate(VARIANT*) override { return E_NOTIMPL; }

 private:
  std::vector<std::u16string> m_cells;
  std::size_t m_first;
};

// Keeps no zoom of its own. The value lives in the Host, so separate window objects agree and a
// test can read it after they are gone.
class FakeWindow : public Fake<FakeWindow, excel::Window> {
 public:
  explicit FakeWindow(Host& host) : m_host(host) {}
  HRESULT get_Zoom(VARIANT* r) override {
    if (HRESULT hr = m_host.Check(u"Window", "Zoom"); FAILED(hr)) return hr;
    return VariantCopy(r, &m_host.zoom);
  }
  HRESULT put_Zoom(VARIANT v) override {
    // Writing has its own key, so a test can make it fail while reading works. A failed write
    // changes neither zoomWrites nor zoom.
    if (HRESULT hr = m_host.Check(u"Window", "PutZoom"); FAILED(hr)) return hr;
    m_host.zoomWrites.emplace_back(v);
    // The list keeps the value in the type it was written in, while the current zoom is stored as
    // a double: writing the integer 100 logs an integer and reads back as 100.0.
    m_host.zoom = _variant_t(static_cast<double>(_variant_t(v)));
    return S_OK;
  }

 private:
  Host& m_host;
};

class FakeApplication : public Fake<FakeApplication, excel::_Application> {
 public:
  explicit FakeApplication(Host& host) : m_host(host) {}
  NOT_USED_GET(BSTR, Version)
  NOT_USED_GET(IDispatch*, ActiveSheet)
  NOT_USED_GET(excel::_Workbook*, ActiveWorkbook)
  NOT_USED_GET(excel::Workbooks*, Workbooks)
  NOT_USED_GET(IDispatch*, Selection)
  HRESULT get_ActiveWindow(excel::Window** r) override { return Out(MakeCom<FakeWindow>(m_host), r); }
  HRESULT get_Range(VARIANT cell1, VARIANT, excel::Range** r) override {
    if (cell1.vt != VT_BSTR) return E_INVALIDARG;
    const std::u16string address(BstrView(cell1.bstrVal));
    // Recorded before the lookup, so addresses without a list can be checked as well; those then
    // fail with E_FAIL.
    m_host.rangeAddresses.push_back(address);
    auto it = m_host.lists.find(address);
    if (it == m_host.lists.end()) return E_FAIL;
    return Out(MakeCom<FakeRange>(it->second, 0), r);
  }
  HRESULT Evaluate(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  NOT_USED_GET(VARIANT_BOOL, ScreenUpdating)
  HRESULT put_ScreenUpdating(VARIANT_BOOL) override { return S_OK; }
  NOT_USED_GET(excel::COMAddIns*, COMAddIns)

 private:
  Host& m_host;
};

// Shapes is the one member answered here, under the key "Worksheet". Ranges come from the
// application object instead.
class FakeWorksheet : public Fake<FakeWorksheet, excel::_Worksheet> {
 public:
  FakeWorksheet(Host& host, const std::vector<qm::Shape>& shapes) : m_host(host), m_shapes(shapes) {}
  NOT_USED_GET(BSTR, Name)
  NOT_USED_GET(excel::PageSetup*, PageSetup)
  NOT_USED_GET(excel::Range*, UsedRange)
  NOT_USED_GET(excel::Range*, Cells)
  HRESULT get_Range(VARIANT, VARIANT, excel::Range**) override { return E_NOTIMPL; }
  HRESULT Evaluate(VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_Shapes(excel::Shapes** r) override {
    if (HRESULT hr = m_host.Check(u"Worksheet", "Shapes"); FAILED(hr)) return hr;
    return Out(MakeCom<FakeCollection<excel::Shapes>>(m_host, m_shapes), r);
  }

 private:
  Host& m_host;
  const std::vector<qm::Shape>& m_shapes;
};

}  // namespace

CComPtr<excel::_Worksheet> MakeWorksheet(Host& host, const std::vector<qm::Shape>& shapes) {
  return MakeComAs<excel::_Worksheet, FakeWorksheet>(host, shapes);
}

CComPtr<excel::_Application> MakeApplication(Host& host) {
  return MakeComAs<excel::_Application, FakeApplication>(host);
}

// Keeps a reference to the shape, so passing a temporary would leave the object pointing at a
// destroyed shape after the statement.
CComPtr<excel::Shape> MakeShape(Host& host, const qm::Shape& shape) {
  return MakeComAs<excel::Shape, FakeShape>(host, shape);
}

}  // namespace fake
