/*
 * Fills menus from resource templates, answers questions about items by position, and leaves the
 * display of popups to the UI driver. Loading and attaching both copy the items and reset the
 * submenu slots, which GetSubMenu fills on first request. TrackPopupMenu checks the driver's
 * answer against the items before returning or sending it.
 */
#include "platform/mfc/menu.h"

#include "platform/mfc/uidriver.h"

BOOL CMenu::LoadFrom(const mfc::MenuTemplate* t) {
  if (!t) return FALSE;
  m_items = t->items;
  m_subMenus.clear();
  // Both vectors must stay the same length, since one position indexes both. Reloading destroys
  // earlier submenus, so pointers from GetSubMenu end here.
  m_subMenus.resize(m_items.size());
  m_loaded = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadFrom(AfxFindMenuTemplate(mfc::ResourceName(id))); }

BOOL CMenu::LoadMenu(LPCWSTR name) { return LoadFrom(AfxFindMenuTemplate(mfc::ResourceName::FromPointer(name))); }

void CMenu::Attach(const mfc::MenuItem& popup) {
  m_items = popup.children;
  m_subMenus.clear();
  m_subMenus.resize(m_items.size());
  m_loaded = true;
}

UINT CMenu::GetMenuItemID(int pos) const {
  if (pos < 0 || pos >= GetMenuItemCount()) return static_cast<UINT>(-1);
  const mfc::MenuItem& item = m_items[static_cast<std::size_t>(pos)];
  if (item.separator) return 0;
  if (item.IsPopup()) return static_cast<UINT>(-1);
  return item.id;
}

CString CMenu::GetMenuString(int pos) const {
  if (pos < 0 || pos >= GetMenuItemCount()) return CString();
  return CString(m_items[static_cast<std::size_t>(pos)].text);
}

CMenu* CMenu::GetSubMenu(int pos) {
  if (pos < 0 || pos >= GetMenuItemCount()) return nullptr;
  const mfc::MenuItem& item = m_items[static_cast<std::size_t>(pos)];
  if (!item.IsPopup()) return nullptr;
  auto& slot = m_subMenus[static_cast<std::size_t>(pos)];
  // Created once and then reused, so repeated calls return the same pointer.
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->Attach(item);
  }
  return slot.get();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const void*) {
  if (!m_loaded) return FALSE;
  const UINT chosen = AfxGetUiDriver().TrackPopupMenu(*this, flags, x, y, owner);
  // Only a command of this menu counts (a driver cannot invent one).
  bool known = false;
  for (const mfc::MenuItem& item : m_items) known = known || (!item.separator && !item.IsPopup() && !item.grayed && item.id == chosen);
  // Id 0 always means no choice, even if an item carries it.
  if (!known || chosen == 0) return flags & TPM_RETURNCMD ? 0 : FALSE;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Without an owner nothing is sent, yet the result is still TRUE.
  if (owner) owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return TRUE;
}
