// CMenu: menus loaded from the module's resources, and popup menus tracked through the UI driver.
//
// A loaded menu is a copy of its template (resources.h): its top-level items, each popup with
// its children. TrackPopupMenu asks the UI driver which command the person chose (uidriver.h);
// the chosen command goes to the owner as WM_COMMAND (menu commands have notification code 0),
// or is returned instead with TPM_RETURNCMD. Nothing chosen sends nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/resources.h"
#include "platform/mfc/wnd.h"

// TrackPopupMenu flags (alignment is accepted and recorded only).
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu {
 public:
  CMenu() = default;
  // Loads menu id of the current module (current language); FALSE when there is none.
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCWSTR name);
  // Takes the items of a template item's children (a popup).
  void Attach(const mfc::MenuItem& popup);
  bool IsLoaded() const { return m_loaded; }

  int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
  // The command id of item pos; 0 for a separator, (UINT)-1 for a popup or a position past the end.
  UINT GetMenuItemID(int pos) const;
  // The text of item pos (by position); empty past the end.
  CString GetMenuString(int pos) const;
  // The popup at pos, or null when that item is no popup. Owned by this menu.
  CMenu* GetSubMenu(int pos);

  // Shows this menu as a popup at (x, y) in screen coordinates, owned by owner. With
  // TPM_RETURNCMD returns the chosen command (0 for none) and sends nothing; otherwise sends
  // WM_COMMAND to owner and returns TRUE when a command was chosen.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const void* rect = nullptr);

  const std::vector<mfc::MenuItem>& Items() const { return m_items; }

 private:
  BOOL LoadFrom(const mfc::MenuTemplate* t);

  bool m_loaded = false;
  std::vector<mfc::MenuItem> m_items;
  std::vector<std::unique_ptr<CMenu>> m_subMenus;  // one slot per item, made on demand
};
