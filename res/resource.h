// Ids of the add-in's resources: dialog templates, their controls, strings and menus.
// Included by the resource scripts (en/, ja/) and by the add-in's code.
#pragma once

// Dialog templates.
#define IDD_1BB651A6_7851_4B35_88D0_5E157812D3A4 129  // the hidden link window (CSignalDialog)
#define IDD_877DD189_4E3A_4AAB_AFAA_6A3F3478573F 130  // the progress window (CProgressDialog)
#define IDD_PROJECTWISE_CONFIRM 215   // the server copy of a ProjectWise document (CQuillgridPWConfirmDialog)

// Controls.
#define IDC_PROGRESS 201      // the progress bar of the progress window
#define IDC_MESSAGE_TEXT 219  // the text line of the progress window
#define IDC_PW_DOCUMENT 219   // the document's line of the ProjectWise dialog
#define IDC_PW_UPDATE_SERVER_COPY 238  // its Update Server Copy button
#define IDC_PW_FREE 239       // its Free button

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
#define IDS_LOG_ACCESS_ERROR 3109  // "An error occurred while accessing %s."
#define IDS_TOO_MANY_CELLS 3110  // "The range %s holds %lld cells, more than the %u ce..."
#define IDS_PICTURE_SAVE_FAILED 3111  // "Failed to save the picture file: %s. Error Code: %..."
#define IDS_COMPANION_DROPPED 3112  // "The companion dropped this import before it ended ..."
#define IDS_COMPANION_BUSY 3113  // "The companion is busy with another import. Nothing..."
#define IDS_SHAPES_COM_ERROR 3114  // "Quillgrid - AutoShapes Error: %s, %d, %d. Throw CO..."
#define IDS_SHAPES_UNKNOWN_ERROR 3115  // "Quillgrid - Unknown AutoShapes Error: %d, %d."
#define IDS_FORMULA_INDEX_ERROR 3116  // "The row index and column index should be a positiv..."
#define IDS_FORMULA_ADDRESS_ERROR 3117  // "Failed to get the absolute address: %d, %d."

// Strings: the commands.
#define IDS_OPTIONS_CAPTION 3200         // the options sheet's caption, "Options"
#define IDS_CURRENT_OPTIONS_CAPTION 3201  // its caption while the current options are edited

// Strings: the ProjectWise check.
#define IDS_PW_DOCUMENT 3300             // "Document: %s"
#define IDS_PW_NOT_ON_DATASOURCE 3301    // "Cannot find %s on the active ProjectWise datasource. ..."
#define IDS_PW_ERROR 3302                // "%s. Are you sure you want to use the local path ..."

// Strings: the options sheet.
#define IDS_TEMPLATE_BUTTON 2005         // the Template button's caption
#define IDS_INVALID_LAYER_CHARS 2010     // the invalid-characters message of the Layer & Color page
#define IDS_INVALID_PATH 2011            // "Please enter a valid path."
#define IDS_FAILED_TO_CREATE 2012        // "Failed to create %s"
#define IDS_POSITIVE_DRAWING_UNITS 2013  // "Please enter a positive real in drawing units field."
#define IDS_POSITIVE_EXCEL_POINTS 2014   // "Please enter a positive real in Excel points field."
#define IDS_NOT_OPTIONS_FILE 2015        // "This is not a valid options file."
#define IDS_PICK_DIRECTORY 2016          // the folder browser's title, "Pick a Directory"
#define IDS_OPTION_FILE_FILTER 2017      // the choosers' filter of option files

// The option pages' templates: three are named by text, the Scale page by this number.
#define IDD_C6490801_37B6_4520_B168_398E08615BCF 131

// Controls of the Layer & Color page.
#define IDC_FILL_LAYER 204
#define IDC_FILL_COLOR_BY_LAYER 206
#define IDC_BORDER_BY_LINEWEIGHT 239
#define IDC_TEXT_BY_FONT_STYLE 240
#define IDC_THIN_COLOR 241
#define IDC_THICK_COLOR 242
#define IDC_REGULAR_COLOR 243
#define IDC_BOLD_COLOR 244
#define IDC_TEXT_LAYER 248
#define IDC_SHAPE_LAYER 255
#define IDC_IMAGE_LAYER 257
#define IDC_BORDER_LAYER 1016
#define IDC_BORDER_BY_LAYER 1018
#define IDC_BORDER_ACI 1019
#define IDC_TEXT_BY_LAYER 1023
#define IDC_TEXT_ACI 1024

// Controls of the Scale page.
#define IDC_CELL_AUTOFIT 1029
#define IDC_CELL_SCALE 1030
#define IDC_CELL_SCALE_LIST 1031
#define IDC_CELL_DRAWING_UNITS 1032
#define IDC_CELL_EXCEL_POINTS 1033
#define IDC_TEXT_AUTOFIT 1034
#define IDC_TEXT_SCALE 1035
#define IDC_TEXT_SCALE_LIST 1037
#define IDC_TEXT_DRAWING_UNITS 1038
#define IDC_TEXT_EXCEL_POINTS 1039

// Controls of the Object & Font Map page.
#define IDC_TABLE_BLOCK 1000
#define IDC_TABLE_ACAD 1002
#define IDC_BORDER_POLYLINE 1003
#define IDC_BORDER_LINE 1004
#define IDC_IMPORT_BORDER 1007
#define IDC_IMPORT_TEXT 1008
#define IDC_IMPORT_SHADING 1009
#define IDC_TEXT_OBJECT 1028
#define IDC_IMPORT_PATTERN 202
#define IDC_EXCEL_FONT 203
#define IDC_ACAD_FONT 205
#define IDC_MASK_TEXT 207
#define IDC_IMPORT_AUTOSHAPE 220
#define IDC_IMPORT_PICTURE 230
#define IDC_IMPORT_CHART 231
#define IDC_IMPORT_FORM_CONTROL 259
#define IDC_IMPORT_WHITE_BORDER 260
#define IDC_IMPORT_WHITE_SHADING 261
#define IDC_TABLE_HAS_TITLE 262
#define IDC_TABLE_HAS_HEADER 263
#define IDC_TABLE_STYLE_TEXT_ALIGN 264

// Controls of the Other page.
#define IDC_LINE_SPACING 211
#define IDC_ONLY_PRINT_AREA 221
#define IDC_USE_RANGE_NAME 222
#define IDC_EMBED_WORKBOOK 223
#define IDC_ROTATION 225
#define IDC_PICTURES_FOLDER 227
#define IDC_BROWSE_FOLDER 228
#define IDC_LINK_PATH_TYPE 232
#define IDC_OFFSET_DESCENDERS 233
#define IDC_DESCENDER_CHARS 234
#define IDC_DESCENDER_POINTS 235
#define IDC_PARAGRAPH 258
#define IDC_INSERTION_POINT 265

// The options sheet's Template button.
#define IDC_TEMPLATE_BUTTON 32767
