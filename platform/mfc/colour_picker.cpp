/*
 * Fills colour combos from one process-wide default list, read at the moment a control is
 * attached; later changes don't reach pickers already filled.
 */
#include "platform/mfc/colour_picker.h"

namespace {

std::vector<CColourPickerCB::Colour>& Defaults() {
  static std::vector<CColourPickerCB::Colour> colours;
  return colours;
}

}  // namespace

void CColourPickerCB::SetDefaultColours(std::vector<Colour> colours) { Defaults() = std::move(colours); }

const std::vector<CColourPickerCB::Colour>& CColourPickerCB::DefaultColours() { return Defaults(); }

void CColourPickerCB::SetColours(const std::vector<Colour>& colours) {
  ResetContent();
  for (const Colour& c : colours) {
    // A sorted box may insert anywhere, so the colour must go to the index AddString returns.
    const int i = AddString(c.name);
    SetItemData(i, c.colour);
  }
  SetCurSel(colours.empty() ? -1 : 0);
}

COLORREF CColourPickerCB::GetSelectedColour(COLORREF fallback) const {
  const int i = GetCurSel();
  return i < 0 ? fallback : static_cast<COLORREF>(GetItemData(i));
}

void CColourPickerCB::PreSubclassWindow() { SetColours(DefaultColours()); }
