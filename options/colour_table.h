// The colour table of the colour combos: 256 entries, position p standing for AutoCAD colour
// number p + 1 (so the last, "ByLayer", is 256). Names: "Red", "Yellow", "Green", "Cyan", "Blue",
// "Magenta", "White", then the colour numbers "8" to "255", then "ByLayer". Built once and shared
// by every colour combo; the stored colour options keep the position + 1.
#pragma once

#include <vector>

#include "platform/mfc/colour_picker.h"

// The 256 entries, name and colour (COLORREF 0x00BBGGRR).
const std::vector<CColourPickerCB::Colour>& ColourTable();
// Makes the table what every colour combo fills itself with (once per process is enough).
void InstallColourTable();
