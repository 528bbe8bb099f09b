// The ribbon: reading an add-in's customUI XML and calling its callbacks as Excel does.
#include "host/excel/ribbon.h"

#include <pugixml.hpp>

#include <algorithm>

#include "addin/excel/office.h"
#include "base/utf.h"
#include "platform/com/dispatch.h"

namespace qg::host {

namespace {

// Both namespaces are read by the same code; they differ here in nothing but the text that the
// root element must declare.
constexpr const char* kCustomUi2006 = "http://schemas.microsoft.com/office/2006/01/customui";
constexpr const char* kCustomUi2009 = "http://schemas.microsoft.com/office/2009/07/customui";

// pugixml gives an empty string for an attribute that is not there, so missing and empty look
// alike. Press and Image rely on this when they test for an empty callback name.
std::u16string Attr(const pugi::xml_node& node, const char* name) {
  return Utf8ToUtf16(node.attribute(name).value());
}

// The control a callback receives: the button's id and tag.
class RibbonControl final : public ComObject<RibbonControl, office::IRibbonControl> {
 public:
  explicit RibbonControl(std::u16string id) : m_id(std::move(id)) {}

  HRESULT get_Id(BSTR* result) override { return Text(m_id, result); }
  HRESULT get_Tag(BSTR* result) override { return Text(u"", result); }

  // The IDispatch methods pass to one shared Dispatcher, so a callback that reads the control by
  // name reaches the same getters as one that uses the interface directly.
  HRESULT GetTypeInfoCount(UINT* n) override { return Dispatch().GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override { return Dispatch().GetTypeInfo(i, lcid, info); }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return Dispatch().GetIDsOfNames(riid, names, n, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    return Dispatch().Invoke(this, id, riid, lcid, flags, params, result, excepInfo, argErr);
  }

 private:
  // The caller owns the returned string and must free it. Even an empty text yields an allocated
  // BSTR, so a null result means that memory ran out.
  static HRESULT Text(const std::u16string& text, BSTR* result) {
    if (!result) return E_POINTER;
    *result = SysAllocStringLen(text.data(), UINT(text.size()));
    return *result ? S_OK : E_OUTOFMEMORY;
  }
  // The table is built at the first call and shared by the controls, which is why its handlers
  // take the control as an argument.
  static const Dispatcher& Dispatch() {
    static const Dispatcher d(u"IRibbonControl", {
        {u"Id", 1, DispatchKind::PropertyGet,
         DispatchOn<RibbonControl>([](RibbonControl& c, const DispatchArgs&, VARIANT* r) {
           r->vt = VT_BSTR;
           return c.get_Id(&r->bstrVal);
         })},
        {u"Tag", 3, DispatchKind::PropertyGet,
         DispatchOn<RibbonControl>([](RibbonControl& c, const DispatchArgs&, VARIANT* r) {
           r->vt = VT_BSTR;
           return c.get_Tag(&r->bstrVal);
         })},
    });
    return d;
  }

  std::u16string m_id;
};

}  // namespace

// Tabs are built in a local list and moved to the caller at the end. A failed parse therefore
// leaves tabs empty with error set, never partly filled.
bool ParseRibbonXml(std::u16string_view xml, std::vector<RibbonTab>* tabs, std::string* error) {
  tabs->clear();
  // pugixml reports error offsets in bytes of this UTF-8 text, so the line number must be counted
  // in it and not in the UTF-16 original.
  const std::string text = Utf16ToUtf8(xml);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    const long line = 1 + long(std::count(text.begin(), text.begin() + std::min<ptrdiff_t>(parsed.offset, ptrdiff_t(text.size())), '\n'));
    *error = "line " + std::to_string(line) + ": " + parsed.description();
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  // pugixml does not resolve namespaces, so xmlns is compared as a plain attribute, and a root
  // written with a prefix is refused.
  const std::string ns = root.attribute("xmlns").value();
  if (std::string_view(root.name()) != "customUI" || (ns != kCustomUi2006 && ns != kCustomUi2009)) {
    *error = std::string("the root element is <") + root.name() + "> of namespace \"" + ns +
             "\", not <customUI> of the custom UI namespace";
    return false;
  }
  std::vector<RibbonTab> out;
  // A missing ribbon or tabs element gives an empty node with no children, so such XML succeeds
  // with no tabs. Buttons are taken from a group's direct children; one nested in another element
  // is not seen.
  for (const pugi::xml_node& tab : root.child("ribbon").child("tabs").children("tab")) {
    RibbonTab t{Attr(tab, "id"), Attr(tab, "label"), {}};
    for (const pugi::xml_node& group : tab.children("group")) {
      RibbonGroup g{Attr(group, "id"), Attr(group, "label"), {}};
      for (const pugi::xml_node& b : group.children("button"))
        g.buttons.push_back({Attr(b, "id"), Attr(b, "label"), Attr(b, "imageMso"), Attr(b, "getImage"), Attr(b, "size"),
                             Attr(b, "onAction"), Attr(b, "screentip"), Attr(b, "supertip")});
      t.groups.push_back(std::move(g));
    }
    out.push_back(std::move(t));
  }
  *tabs = std::move(out);
  return true;
}

HRESULT Ribbon::Load(IDispatch* addin) {
  CComPtr<office::IRibbonExtensibility> ribbon(addin);
  if (!ribbon) return E_NOINTERFACE;
  BSTR xml = nullptr;
  BSTR ribbonId = SysAllocString(kExcelWorkbookRibbonId);
  const HRESULT hr = ribbon->GetCustomUI(ribbonId, &xml);
  SysFreeString(ribbonId);
  // A null string has length 0 and becomes an empty text. The BSTR is freed before hr is tested,
  // so it is released on failure too.
  const std::u16string text(xml ? xml : u"", SysStringLen(xml));
  SysFreeString(xml);
  if (FAILED(hr)) return hr;
  // The entry keeps a reference to the add-in, so its callbacks can be called until Clear drops
  // it. If the XML is refused, the entry is discarded and only the message stays.
  Entry entry{CComPtr<IDispatch>(addin), {}};
  std::string error;
  if (!ParseRibbonXml(text, &entry.tabs, &error)) {
    m_errors.push_back("the ribbon XML: " + error);
    return E_INVALIDARG;
  }
  m_entries.push_back(std::move(entry));
  return S_OK;
}

void Ribbon::Clear() {
  m_entries.clear();
  m_errors.clear();
}

// The pointers lead into m_entries and must not be used after Clear.
std::vector<const RibbonTab*> Ribbon::Tabs() const {
  std::vector<const RibbonTab*> tabs;
  for (const Entry& e : m_entries)
    for (const RibbonTab& t : e.tabs) tabs.push_back(&t);
  return tabs;
}

// Entries are searched in the order they were loaded and the first match wins, so a later button
// with the same id is not reached. button is written only when one is found.
const Ribbon::Entry* Ribbon::EntryOf(std::u16string_view id, const RibbonButton** button) const {
  for (const Entry& e : m_entries)
    for (const RibbonTab& t : e.tabs)
      for (const RibbonGroup& g : t.groups)
        for (const RibbonButton& b : g.buttons)
          if (b.id == id) {
            *button = &b;
            return &e;
          }
  return nullptr;
}

const RibbonButton* Ribbon::FindButton(std::u16string_view id) const {
  const RibbonButton* button = nullptr;
  return EntryOf(id, &button) ? button : nullptr;
}

// Passes the callback a fresh control as its one argument. A _com_error becomes its HRESULT; other
// exceptions go on to the caller.
HRESULT Ribbon::Call(const Entry& entry, const RibbonButton& button, const std::u16string& callback, VARIANT* result) {
  CComPtr<RibbonControl> control = MakeCom<RibbonControl>(button.id);
  try {
    DispatchInvoke(entry.addin, callback, DISPATCH_METHOD,
                   {_variant_t(static_cast<IDispatch*>(static_cast<office::IRibbonControl*>(control.p())))}, result);
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT Ribbon::Press(std::u16string_view id) {
  const RibbonButton* button = nullptr;
  const Entry* entry = EntryOf(id, &button);
  // An unknown id and a button without an onAction give the same error.
  if (!entry || button->onAction.empty()) return DISP_E_MEMBERNOTFOUND;
  return Call(*entry, *button, button->onAction, nullptr);
}

HRESULT Ribbon::Image(std::u16string_view id, IPictureDisp** picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  const RibbonButton* button = nullptr;
  const Entry* entry = EntryOf(id, &button);
  if (!entry) return DISP_E_MEMBERNOTFOUND;
  // S_FALSE with a null picture means the button has no image to offer, which a caller can tell
  // from a callback that failed.
  if (button->getImage.empty()) return S_FALSE;
  _variant_t result;
  const HRESULT hr = Call(*entry, *button, button->getImage, result.GetAddress());
  if (FAILED(hr)) return hr;
  // IDispatch derives from IUnknown, so punkVal can be read for both types. An object that is not
  // a picture leaves p null and also counts as no image.
  if (result.vt != VT_DISPATCH && result.vt != VT_UNKNOWN) return S_FALSE;
  CComPtr<IPictureDisp> p(result.punkVal);
  if (!p) return S_FALSE;
  *picture = p.Detach();
  return S_OK;
}

}  // namespace qg::host
