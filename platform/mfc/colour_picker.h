// CColourPickerCB: the owner-drawn colour combo of the widget kit. Each item is a colour swatch
// with the colour's name; its item data is the colour (COLORREF 0x00BBGGRR). A driver draws the
// swatch from the item data (the template gives the combo CBS_OWNERDRAWFIXED | CBS_HASSTRINGS).
//
// When the control is attached to its dialog (DDX_Control, SubclassDlgItem) it fills itself
// with the kit's default colours and selects the first item. The program sets the default list
// once, at start-up, with SetDefaultColours; until then it is empty.
#pragma once

#include <vector>

#include "platform/mfc/controls.h"
#include "platform/win/gdi.h"

class CColourPickerCB : public CComboBox {
 public:
  struct Colour {
    CString name;
    COLORREF colour = 0;
  };

  // The list every picker fills itself with when attached.
  static void SetDefaultColours(std::vector<Colour> colours);
  static const std::vector<Colour>& DefaultColours();

  // Replaces the items with colours (name as text, colour as item data) and selects the first.
  void SetColours(const std::vector<Colour>& colours);
  // The colour of the selected item, or fallback when nothing is selected.
  COLORREF GetSelectedColour(COLORREF fallback = 0) const;

 protected:
  void PreSubclassWindow() override;
};
