// Controls of the headless widget model. Each is a typed view of the state that CWnd keeps
// (wnd.h); a dialog creates one per template control, and a member control takes one over
// with DDX_Control / SubclassDlgItem.
#pragma once

#include <memory>

#include "platform/mfc/wnd.h"

class CStatic : public CWnd {};

class CButton : public CWnd {
 public:
  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  int GetCheck() const { return m_state.check; }
  void SetCheck(int check) { m_state.check = check; }
  UINT GetButtonStyle() const { return m_state.style & BS_TYPEMASK; }
  // What a click by the user does to the state: an auto check box toggles (an auto 3-state
  // one cycles), an auto radio button checks itself and unchecks the auto radio buttons of its
  // group. Does not send BN_CLICKED (the UI driver does).
  void ApplyClick();
};

class CEdit : public CWnd {
 public:
  void SetLimitText(UINT max) { m_state.limitText = static_cast<int>(max); }
  void LimitText(int max = 0) { m_state.limitText = max; }
  UINT GetLimitText() const { return m_state.limitText > 0 ? static_cast<UINT>(m_state.limitText) : 30000u; }
  BOOL GetReadOnly() const { return (m_state.style & ES_READONLY) != 0; }
  BOOL SetReadOnly(BOOL readOnly = TRUE);
};

// Combo and list boxes share their item model: a list of texts with one DWORD_PTR each and a
// selection. A sorted box (CBS_SORT / LBS_SORT) inserts AddString items in case-insensitive
// order. Indexes out of range give CB_ERR.
class CListModelWnd : public CWnd {
 public:
  int GetCount() const { return static_cast<int>(m_state.items.size()); }
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);  // -1 appends
  int DeleteString(UINT index);               // returns the count left, or CB_ERR
  void ResetContent();
  int GetCurSel() const { return m_state.curSel; }
  int SetCurSel(int index);                   // -1 clears; returns index or CB_ERR
  int GetItemText(int index, CString& text) const;  // length, or CB_ERR
  int GetItemTextLen(int index) const;
  // First item from start+1 (wrapping) whose text starts with text (FindString) or equals it
  // (FindStringExact), case-insensitively; CB_ERR when none.
  int FindString(int start, LPCWSTR text) const;
  int FindStringExact(int start, LPCWSTR text) const;
  int SelectString(int start, LPCWSTR text);  // selects the FindString match
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);

 protected:
  virtual bool Sorted() const = 0;
  virtual void SelectionChanged() {}
};

class CComboBox : public CListModelWnd {
 public:
  int GetLBText(int index, CString& text) const { return GetItemText(index, text); }
  int GetLBTextLen(int index) const { return GetItemTextLen(index); }
  // A drop-down list shows the selected item as its text.
  bool IsDropDownList() const { return (m_state.style & 0x3) == CBS_DROPDOWNLIST; }
  // The width of the open list, in dialog units; never narrower than the box. Returns the width
  // now in force.
  int SetDroppedWidth(int width) {
    m_state.droppedWidth = width > m_state.cx ? width : 0;
    return GetDroppedWidth();
  }
  int GetDroppedWidth() const { return m_state.droppedWidth > m_state.cx ? m_state.droppedWidth : m_state.cx; }

 protected:
  bool Sorted() const override { return (m_state.style & CBS_SORT) != 0; }
  void SelectionChanged() override;
};

class CListBox : public CListModelWnd {
 public:
  int GetText(int index, CString& text) const { return GetItemText(index, text); }
  int GetTextLen(int index) const { return GetItemTextLen(index); }

 protected:
  bool Sorted() const override { return (m_state.style & LBS_SORT) != 0; }
};

// A progress bar. The position stays within the range; StepIt starts over at the lower bound
// when it would pass the upper one, as the common control does. Every change is told to the UI
// driver (drawn on the terminal, recorded in tests).
class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const {
    lower = m_state.lower;
    upper = m_state.upper;
  }
  int SetPos(int pos);        // returns the previous position
  int GetPos() const { return m_state.pos; }
  int OffsetPos(int delta);   // returns the previous position
  int SetStep(int step);      // returns the previous step
  int GetStep() const { return m_state.step; }
  int StepIt();               // returns the previous position

 private:
  void Changed();
};

namespace mfc {

// A control object for a Win32 class name ("Button", "Edit", "msctls_progress32", ...); a
// plain CWnd for classes the model has no type for.
std::unique_ptr<CWnd> NewControlForClass(const CString& className);

}  // namespace mfc
