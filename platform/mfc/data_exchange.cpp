// Dialog data exchange of numbers, radio groups and combo boxes, with the framework's prompts.
#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>

#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"

namespace {

// The framework's prompts (its standard texts).
constexpr const WCHAR* kParseInt = u"Please enter an integer.";
constexpr const WCHAR* kParseReal = u"Please enter a number.";
constexpr const WCHAR* kIntRange = u"Please enter an integer between %1 and %2.";
constexpr const WCHAR* kRealRange = u"Please enter a number between %1 and %2.";
constexpr const WCHAR* kStringSize = u"Please enter no more than %1 characters.";

// Replaces %1 and then %2, so kIntRange with 1 and 10 reads "Please enter an integer between 1 and
// 10." A prompt without %2 needs only one argument.
CString Fill(const WCHAR* prompt, const CString& one, const CString& two = CString()) {
  CString s(prompt);
  s.Replace(u"%1", one);
  s.Replace(u"%2", two);
  return s;
}

// The message box has to come first, because Fail throws. Nothing after a call to Refuse runs, and
// callers count on that to leave their member unchanged.
[[noreturn]] void Refuse(CDataExchange* pDX, const CString& message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Never returns null, since Fail throws. The id is recorded before the lookup, so m_idLastControl
// names this control even when the dialog does not have it.
CWnd* Control(CDataExchange* pDX, int id) {
  pDX->PrepareCtrl(id);
  CWnd* c = pDX->m_pDlgWnd->GetDlgItem(id);
  if (!c) pDX->Fail();
  return c;
}

// The ASCII text between leading and trailing white space; false when other characters remain.
bool Core(const CString& text, std::string& out) {
  CString t(text);
  t.Trim();
  out.clear();
  for (int i = 0; i < t.GetLength(); ++i) {
    const WCHAR c = t[i];
    // Refused rather than narrowed: the cast would cut a full-width digit such as U+FF11 down to
    // 0x11.
    if (c > 0x7E) return false;
    out += static_cast<char>(c);
  }
  // An empty or blank field counts as a failure, so the parsers have at least one character to
  // look at.
  return !out.empty();
}

}  // namespace

namespace mfc {

// Writes value only on success; the caller's variable is untouched otherwise.
bool ParseDialogInt(const CString& text, long long minValue, long long maxValue, long long& value) {
  std::string s;
  if (!Core(text, s)) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // std::from_chars takes a leading minus but no plus, so a plus is stepped over here: "+5" gives
  // 5.
  if (*first == '+') ++first;
  long long v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // Overflow of long long arrives in ec. Parsing stops at the first character that does not fit,
  // so "12a" leaves end before last and is refused. Both bounds are inclusive.
  if (ec != std::errc() || end != last || v < minValue || v > maxValue) return false;
  value = v;
  return true;
}

bool ParseDialogDouble(const CString& text, double& value) {
  std::string s;
  if (!Core(text, s)) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // std::from_chars ignores the locale, so "1,5" stops at the comma and fails. It also accepts
  // "inf" and "nan", which the finite test turns away.
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Fifteen significant digits show 0.1 as "0.1" instead of its longer binary expansion. A value
// that needs 16 or 17 digits does not survive the trip to the control and back exactly.
CString FormatDialogDouble(double value) {
  CString s;
  s.Format(u"%.15g", value);
  return s;
}

}  // namespace mfc

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  CWnd* c = Control(pDX, id);
  if (!pDX->m_bSaveAndValidate) {
    CString s;
    s.Format(u"%d", value);
    c->SetWindowText(s);
    return;
  }
  long long v = 0;
  // The limits make the cast below lossless.
  if (!mfc::ParseDialogInt(c->GetWindowText(), INT32_MIN, INT32_MAX, v)) Refuse(pDX, kParseInt);
  value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  CWnd* c = Control(pDX, id);
  if (!pDX->m_bSaveAndValidate) {
    CString s;
    s.Format(u"%u", value);
    c->SetWindowText(s);
    return;
  }
  long long v = 0;
  // Parsing in long long with a lower limit of 0 refuses "-1" instead of wrapping it to a large
  // unsigned number.
  if (!mfc::ParseDialogInt(c->GetWindowText(), 0, UINT32_MAX, v)) Refuse(pDX, kParseInt);
  value = static_cast<UINT>(v);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
  CWnd* c = Control(pDX, id);
  if (!pDX->m_bSaveAndValidate) {
    c->SetWindowText(mfc::FormatDialogDouble(value));
    return;
  }
  double v = 0;
  if (!mfc::ParseDialogDouble(c->GetWindowText(), v)) Refuse(pDX, kParseReal);
  value = v;
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  CWnd* first = Control(pDX, id);
  CWnd* parent = pDX->m_pDlgWnd;
  // The group: the control id and the buttons after it up to the next WS_GROUP control.
  const auto& kids = parent->GetChildren();
  std::size_t at = 0;
  while (at < kids.size() && kids[at] != first) ++at;
  // Set before the scan, so a group with nothing checked yields -1.
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (std::size_t i = at; i < kids.size(); ++i) {
    CWnd* w = kids[i];
    // The first button may carry WS_GROUP itself, so the style ends the group only on later
    // controls.
    if (i != at && (w->GetStyle() & WS_GROUP)) break;
    // Controls that are not radio buttons are passed over without using up an index: radio, label,
    // radio gives the indexes 0 and 1.
    if (w->State().className.CompareNoCase(u"Button") != 0) continue;
    const DWORD type = w->GetStyle() & BS_TYPEMASK;
    if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
    if (pDX->m_bSaveAndValidate) {
      if (w->State().check == BST_CHECKED) value = index;
    } else {
      // A value matching no index, such as -1, unchecks the whole group.
      w->MutableState().check = index == value ? BST_CHECKED : BST_UNCHECKED;
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value) {
  // A control of another class gives null here and fails the exchange just as a missing one does.
  auto* combo = dynamic_cast<CComboBox*>(Control(pDX, id));
  if (!combo) pDX->Fail();
  if (pDX->m_bSaveAndValidate) value = combo->GetCurSel();
  else combo->SetCurSel(value);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
  auto* combo = dynamic_cast<CComboBox*>(Control(pDX, id));
  if (!combo) pDX->Fail();
  if (pDX->m_bSaveAndValidate) {
    value = combo->GetWindowText();
    return;
  }
  if (combo->IsDropDownList()) {
    // The search starts before the first item. When nothing matches, the selection is cleared so
    // that the list does not show an item unrelated to value.
    if (combo->SelectString(-1, value) == CB_ERR) combo->SetCurSel(-1);
  } else {
    combo->SetWindowText(value);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue) {
  // Loading never validates, so an out-of-range member can still be shown. The limits themselves
  // are allowed.
  if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  CString a, b;
  a.Format(u"%d", minValue);
  b.Format(u"%d", maxValue);
  Refuse(pDX, Fill(kIntRange, a, b));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minValue, UINT maxValue) {
  if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  CString a, b;
  a.Format(u"%u", minValue);
  b.Format(u"%u", maxValue);
  Refuse(pDX, Fill(kIntRange, a, b));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minValue, double maxValue) {
  if (!pDX->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  // The limits are formatted like the field itself, so the prompt shows numbers as the user sees
  // them there.
  Refuse(pDX, Fill(kRealRange, mfc::FormatDialogDouble(minValue), mfc::FormatDialogDouble(maxValue)));
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count) {
  if (!pDX->m_bSaveAndValidate || value.GetLength() <= count) return;
  CString n;
  n.Format(u"%d", count);
  Refuse(pDX, Fill(kStringSize, n));
}
