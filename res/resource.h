// Ids of the add-in's resources: dialog templates, their controls, strings and menus.
// Included by the resource scripts (en/, ja/) and by the add-in's code.
#pragma once

// Dialog templates.
#define IDD_1BB651A6_7851_4B35_88D0_5E157812D3A4 129  // the hidden link window (CSignalDialog)
#define IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F 130  // the progress window (CProgressDialog)

// Controls.
#define IDC_PROGRESS 201      // the progress bar of the progress window
#define IDC_MESSAGE_TEXT 219  // the text line of the progress window

// The ribbon: its XML (a string) and the Finish button's image (an IMAGE resource).
#define IDS_RIBBON_XML 102
#define IDB_RIBBON_IMAGE 210

// Menus.
#define IDM_TEMPLATE 216      // the Template button's menu of the options sheet
#define ID_TEMPLATE_LOAD 32768
#define ID_TEMPLATE_SAVE 32769

// Strings: connection (the add-in object).
#define IDS_NO_APPLICATION 3000          // "Can't get the application object."
#define IDS_CANNOT_INITIALIZE 3001       // "Can't initialize Quillgrid add-in."
#define IDS_CONNECT_COM_ERROR 3002       // "Failed to add the toolbar: %s: %d"
#define IDS_CONNECT_UNKNOWN_ERROR 3003   // "Unknown fatal error raised: %d."
#define IDS_DISCONNECT_COM_ERROR 3004    // "Failed to disconnect from Excel: %s"
#define IDS_DISCONNECT_UNKNOWN_ERROR 3005  // "Unknown fatal error in ondisconnect."
#define IDS_DISPATCH_ERROR 3006          // "IDispatch error #%d"
#define IDS_UNKNOWN_HRESULT 3007         // "Unknown error 0x%0lX"

// Strings: the import.
#define IDS_READING_EXCEL_DATA 3100      // the progress window's first text
#define IDS_TABLE_SIZE 3101              // "Table Size: %d rows X %d columns"
#define IDS_INVALID_ACTIVE_WORKSHEET 3102  // "Invalid active worksheet: 0x%x, %d"
#define IDS_INVALID_SELECTION 3103       // "Invalid selection: 0x%x, %d"
#define IDS_INVALID_SELECTED_RANGE 3104  // "Invalid selected range: 0x%x, %d"
#define IDS_INVALID_RANGE 3105           // "Invalid range: %ld, %ld"
#define IDS_IMPORT_COM_ERROR 3106        // "Tarvo Quillgrid Error: %s, %d, %d, %d, %d"
#define IDS_IMPORT_UNKNOWN_ERROR 3107    // "Unknown Error: %d, %d, %d, %d"
#define IDS_READING_SHAPES 3108          // "Reading %ld shapes."

// Strings: the commands.
#define IDS_OPTIONS_CAPTION 3200         // the options sheet's caption, "Options"
#define IDS_CURRENT_OPTIONS_CAPTION 3201  // its caption while the current options are edited
#define IDS_OPTIONS_UNAVAILABLE 3202     // the Options command in a build without the sheet

// Strings: the options sheet.
#define IDS_TEMPLATE_BUTTON 2005         // the Template button's caption
