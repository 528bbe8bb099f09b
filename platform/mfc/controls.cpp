/*
 * Carries out the behaviour of dialog controls on the fields of m_state: button checks, list items
 * and their selection, progress positions. The list methods keep items and itemData in step, one
 * entry of each per row, and call SelectionChanged when the selection is set or lost, which the
 * combo box uses to mirror the chosen text. Progress changes are fitted to the range first and
 * then passed to the UI driver. NewControlForClass turns a window class name into the matching
 * control object.
 */
#include "platform/mfc/controls.h"

#include <algorithm>

#include "platform/mfc/uidriver.h"

void CButton::ApplyClick() {
  switch (GetButtonStyle()) {
    case BS_AUTOCHECKBOX:
      m_state.check = m_state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate and back to unchecked.
      m_state.check = (m_state.check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON: {
      m_state.check = BST_CHECKED;
      CWnd* parent = GetParent();
      if (!parent) break;
      // The group: from the nearest WS_GROUP control at or before this one to the next one.
      const auto& kids = parent->GetChildren();
      auto self = std::find(kids.begin(), kids.end(), this);
      if (self == kids.end()) break;
      auto first = self;
      while (first != kids.begin() && !((*first)->GetStyle() & WS_GROUP)) --first;
      for (auto it = first; it != kids.end(); ++it) {
        // The first control normally carries WS_GROUP itself, so it must not end its own group.
        if (it != first && ((*it)->GetStyle() & WS_GROUP)) break;
        CWnd* w = *it;
        // Other controls inside the group are passed over without ending it; only automatic radio
        // buttons are cleared.
        if (w != this && w->State().className == u"Button" && (w->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          w->MutableState().check = BST_UNCHECKED;
      }
      break;
    }
    default:
      break;
  }
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  if (readOnly) m_state.style |= ES_READONLY;
  else m_state.style &= ~ES_READONLY;
  return TRUE;
}

int CListModelWnd::AddString(LPCWSTR text) {
  // A sorted list is assumed to be in order already. Since the scan passes equal items, ignoring
  // case, a duplicate lands after the existing ones.
  if (!Sorted()) return InsertString(-1, text);
  const CString t(text);
  int index = 0;
  while (index < GetCount() && m_state.items[index].CompareNoCase(t) <= 0) ++index;
  return InsertString(index, text);
}

int CListModelWnd::InsertString(int index, LPCWSTR text) {
  if (index < -1 || index > GetCount()) return CB_ERR;
  if (index == -1) index = GetCount();
  m_state.items.insert(m_state.items.begin() + index, CString(text));
  m_state.itemData.insert(m_state.itemData.begin() + index, 0);
  // Keeps the same item selected when a row is inserted at or before it. With no selection curSel
  // is -1, below any index here, and stays so.
  if (m_state.curSel >= index) ++m_state.curSel;
  return index;
}

int CListModelWnd::DeleteString(UINT index) {
  // The index is unsigned, so a -1 from a caller becomes huge and is refused here.
  if (index >= m_state.items.size()) return CB_ERR;
  m_state.items.erase(m_state.items.begin() + index);
  m_state.itemData.erase(m_state.itemData.begin() + index);
  if (m_state.curSel == static_cast<int>(index)) {
    m_state.curSel = -1;
    SelectionChanged();
  } else if (m_state.curSel > static_cast<int>(index)) {
    // The selected item only moved up a row, so its text is unchanged and SelectionChanged is not
    // called.
    --m_state.curSel;
  }
  return GetCount();
}

void CListModelWnd::ResetContent() {
  m_state.items.clear();
  m_state.itemData.clear();
  m_state.curSel = -1;
  SelectionChanged();
}

int CListModelWnd::SetCurSel(int index) {
  // An index out of range also clears the selection. Passing -1 clears it on purpose, yet returns
  // CB_ERR too, so that result alone does not tell the two apart.
  if (index < -1 || index >= GetCount()) {
    m_state.curSel = -1;
    SelectionChanged();
    return CB_ERR;
  }
  m_state.curSel = index;
  SelectionChanged();
  return index == -1 ? CB_ERR : index;
}

int CListModelWnd::GetItemText(int index, CString& text) const {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  text = m_state.items[index];
  return text.GetLength();
}

int CListModelWnd::GetItemTextLen(int index) const {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  return m_state.items[index].GetLength();
}

int CListModelWnd::FindString(int start, LPCWSTR text) const {
  const CString wanted(text);
  const int n = GetCount();
  for (int k = 1; k <= n; ++k) {
    // The search begins after start and wraps, trying start itself last: with 3 items and start 1
    // the order is 2, 0, 1. An empty list never enters the loop, so n is not 0 here.
    const int i = ((start < 0 ? -1 : start) + k) % n;
    if (m_state.items[i].Left(wanted.GetLength()).CompareNoCase(wanted) == 0) return i;
  }
  return CB_ERR;
}

int CListModelWnd::FindStringExact(int start, LPCWSTR text) const {
  const int n = GetCount();
  for (int k = 1; k <= n; ++k) {
    const int i = ((start < 0 ? -1 : start) + k) % n;
    if (m_state.items[i].CompareNoCase(text) == 0) return i;
  }
  return CB_ERR;
}

int CListModelWnd::SelectString(int start, LPCWSTR text) {
  const int i = FindString(start, text);
  if (i == CB_ERR) return CB_ERR;
  return SetCurSel(i);
}

DWORD_PTR CListModelWnd::GetItemData(int index) const {
  // The error comes back as a value with all bits set, which looks the same as an item storing
  // that data.
  if (index < 0 || index >= GetCount()) return static_cast<DWORD_PTR>(CB_ERR);
  return m_state.itemData[index];
}

int CListModelWnd::SetItemData(int index, DWORD_PTR data) {
  if (index < 0 || index >= GetCount()) return CB_ERR;
  m_state.itemData[index] = data;
  return 0;
}

void CComboBox::SelectionChanged() {
  // A drop-down list shows a blank when nothing is selected; the other styles keep their current
  // text, which the user may have typed.
  if (IsDropDownList() || m_state.curSel >= 0)
    SetWindowText(m_state.curSel >= 0 ? m_state.items[m_state.curSel].GetString() : u"");
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_state.lower = lower;
  m_state.upper = upper;
  // The limits may be given in reverse, and std::clamp requires the lower bound first, hence min
  // and max.
  m_state.pos = std::clamp(m_state.pos, std::min(lower, upper), std::max(lower, upper));
  Changed();
}

int CProgressCtrl::SetPos(int pos) {
  const int previous = m_state.pos;
  m_state.pos = std::clamp(pos, std::min(m_state.lower, m_state.upper), std::max(m_state.lower, m_state.upper));
  Changed();
  return previous;
}

int CProgressCtrl::OffsetPos(int delta) { return SetPos(m_state.pos + delta); }

int CProgressCtrl::SetStep(int step) {
  const int previous = m_state.step;
  m_state.step = step;
  return previous;
}

int CProgressCtrl::StepIt() {
  const int previous = m_state.pos;
  // Past the end the bar starts over from the beginning, as the common control does.
  long long next = static_cast<long long>(m_state.pos) + m_state.step;
  // In a range of 0 to 100, a step of 10 from 95 gives 105 and restarts at 0, while landing
  // exactly on 100 stays there. A negative step past the lower end jumps to the upper. The wide
  // sum cannot overflow.
  if (next > m_state.upper) next = m_state.lower;
  if (next < m_state.lower) next = m_state.upper;
  m_state.pos = static_cast<int>(next);
  Changed();
  return previous;
}

void CProgressCtrl::Changed() {
  // Before creation the new values are only stored, and the driver is not told.
  if (!IsCreated()) return;
  AfxGetUiDriver().OnProgress(*this);
}

namespace mfc {

std::unique_ptr<CWnd> NewControlForClass(const CString& c) {
  if (c.CompareNoCase(u"Button") == 0) return std::make_unique<CButton>();
  if (c.CompareNoCase(u"Static") == 0) return std::make_unique<CStatic>();
  if (c.CompareNoCase(u"Edit") == 0) return std::make_unique<CEdit>();
  if (c.CompareNoCase(u"ComboBox") == 0) return std::make_unique<CComboBox>();
  if (c.CompareNoCase(u"ListBox") == 0) return std::make_unique<CListBox>();
  if (c.CompareNoCase(u"msctls_progress32") == 0) return std::make_unique<CProgressCtrl>();
  // An unknown class name still yields a plain window, so the result is never null. The caller
  // owns it.
  return std::make_unique<CWnd>();
}

}  // namespace mfc
