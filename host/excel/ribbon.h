// The ribbon of the Excel stand-in: what Excel does with a COM add-in's custom UI. When an
// add-in is connected from Excel 2007 on, Excel asks it for its ribbon XML (GetCustomUI with the
// workbook window's ribbon id), reads the tabs, groups and buttons, and, when the user presses a
// button, calls the button's onAction callback by name through the add-in's IDispatch with a
// ribbon control (Id, Tag) as the one argument. A getImage callback is called the same way and
// answers a picture.
//
// Only what the add-ins of this product use is read: tab, group and button elements (other
// controls are skipped) with their id, label, imageMso, getImage, size, onAction, screentip and
// supertip. XML that does not parse, or whose root is not customUI of the 2006/01 or 2009/07
// namespace, gives no tab and an error naming the cause, as Excel shows when asked to report
// add-in UI errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/picture.h"

namespace qg::host {

// The ribbon id Excel passes to GetCustomUI for a workbook window.
inline constexpr const char16_t* kExcelWorkbookRibbonId = u"Microsoft.Excel.Workbook";

struct RibbonButton {
  std::u16string id;
  std::u16string label;
  std::u16string imageMso;   // a built-in image's name, or empty
  std::u16string getImage;   // the callback that answers the image, or empty
  std::u16string size;       // "large", "normal" or empty
  std::u16string onAction;   // the callback pressing the button calls
  std::u16string screentip;
  std::u16string supertip;
};

struct RibbonGroup {
  std::u16string id;
  std::u16string label;
  std::vector<RibbonButton> buttons;
};

struct RibbonTab {
  std::u16string id;
  std::u16string label;
  std::vector<RibbonGroup> groups;
};

// Reads a customUI document. True with the tabs in document order; false with *error set
// ("line 3: ..." or what is missing) and no tabs.
bool ParseRibbonXml(std::u16string_view xml, std::vector<RibbonTab>* tabs, std::string* error);

// The ribbon of the connected add-ins: each add-in's tabs, and the add-in that answers their
// callbacks.
class Ribbon {
 public:
  // Asks the add-in for its ribbon (IRibbonExtensibility::GetCustomUI) and keeps its buttons.
  // S_OK when its XML was read; the add-in's failure (E_NOTIMPL below Excel 2007, ...), or
  // E_NOINTERFACE when it has no ribbon, leaves it without tabs; E_INVALIDARG for XML that does
  // not read, with the cause in LoadErrors().
  HRESULT Load(IDispatch* addin);
  // Forgets the tabs of every add-in and lets go of them.
  void Clear();

  // The tabs of all add-ins, in the order they were loaded.
  std::vector<const RibbonTab*> Tabs() const;
  const std::vector<std::string>& LoadErrors() const { return m_errors; }
  // The button of that id, or null.
  const RibbonButton* FindButton(std::u16string_view id) const;

  // Presses the button: its onAction callback, by name, with a new ribbon control for it.
  // DISP_E_MEMBERNOTFOUND when no button has that id or the button has no onAction; otherwise
  // the callback's HRESULT (DISP_E_UNKNOWNNAME when the add-in has no member of that name).
  HRESULT Press(std::u16string_view id);
  // The button's image from its getImage callback: S_OK with *picture set, S_FALSE without one
  // when the button has no getImage or the callback answered no picture, or the failure.
  HRESULT Image(std::u16string_view id, IPictureDisp** picture);

 private:
  struct Entry {
    CComPtr<IDispatch> addin;
    std::vector<RibbonTab> tabs;
  };
  // The entry whose tabs hold the button, or null.
  const Entry* EntryOf(std::u16string_view id, const RibbonButton** button) const;
  HRESULT Call(const Entry& entry, const RibbonButton& button, const std::u16string& callback, VARIANT* result);

  std::vector<Entry> m_entries;
  std::vector<std::string> m_errors;
};

}  // namespace qg::host
