// Modeless dialogs: the dialog of the model plus a real top-level window.
#include "platform/mfc/dialog.h"

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_templateName = mfc::ResourceName(templateId);
  m_pParentWnd = parent;
  return Create(static_cast<LPCWSTR>(nullptr), parent);
}

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  if (IsCreated()) return FALSE;
  if (templateName) m_templateName = mfc::ResourceName::FromPointer(templateName);
  m_pParentWnd = parent;
  const mfc::DialogTemplate* t = FindTemplate();
  if (!t) return FALSE;
  ApplyTemplate(*t, parent);
  m_bModal = false;
  CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
  if (!mfc::CreateNativeWindow(*this, t->caption.c_str(), m_state.style, m_state.exStyle,
                               owner && owner->HasNativeWindow() ? owner->m_hWnd : nullptr))
    return FALSE;
  CreateTemplateControls(*t);
  SendMessage(WM_INITDIALOG, 0, 0);
  if ((t->style & WS_VISIBLE) && IsCreated()) ShowWindow(SW_SHOW);
  return IsCreated() ? TRUE : FALSE;
}
