// Message boxes. Every message box goes to the UI driver (uidriver.h), which shows it or
// answers it and returns the id of the button "pressed".
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/winstyles.h"

// Buttons.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement (accepted, no effect here).
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// Shows a message box through the UI driver. A null caption is "Error", as on Windows.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// A message box captioned with the application name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text of string resource id (empty when there is none).
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The application name that captions AfxMessageBox ("Quillgrid" unless set).
LPCWSTR AfxGetAppName();
void AfxSetAppName(LPCWSTR name);

namespace mfc {

// The results of the buttons of a message box type, left to right ({IDYES, IDNO} for MB_YESNO).
std::vector<int> MessageBoxButtons(UINT type);
// The result of its default button (MB_DEFBUTTONn; the first when n is past the last).
int MessageBoxDefault(UINT type);
// The result a person gets by closing the box (Esc): IDCANCEL where there is a Cancel button,
// IDOK for MB_OK, otherwise 0 (the box cannot be closed without a choice).
int MessageBoxCloseResult(UINT type);
// The button's English label: "OK", "Cancel", "Yes", "No", ...
const char* MessageBoxButtonLabel(int result);

}  // namespace mfc
