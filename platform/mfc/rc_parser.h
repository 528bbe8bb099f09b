// The resource script parser: a subset of the .rc language, UTF-8 encoded.
//
//   #include "resource.h"            a header of #define NAME number lines (and comments,
//                                    #pragma once); <...> includes are ignored
//   #define NAME number              a symbol usable wherever a number is
//   LANGUAGE 1041                    or LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT: the language of
//                                    the resources that follow (default 1033)
//   STRINGTABLE BEGIN id "text" ... END   adjacent literals are joined ("a" "b" is "ab")
//   name DIALOGEX x, y, cx, cy       (or DIALOG) then STYLE, EXSTYLE, CAPTION "text",
//                                    FONT size, "face"[, weight, italic, charset], and a body:
//     BEGIN
//       LTEXT "text", id, x, y, cx, cy [, style [, exstyle]]     RTEXT CTEXT likewise
//       PUSHBUTTON / DEFPUSHBUTTON / CHECKBOX / AUTOCHECKBOX / STATE3 / AUTO3STATE /
//       RADIOBUTTON / AUTORADIOBUTTON / GROUPBOX / PUSHBOX       "text", id, x, y, cx, cy [...]
//       EDITTEXT / COMBOBOX / LISTBOX / SCROLLBAR                id, x, y, cx, cy [...]
//       CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
//       ITEMS id, "first", "second", ...       initial items of a combo or list box (ours)
//     END
//   name MENU BEGIN POPUP "text" BEGIN MENUITEM "text", id [, GRAYED | CHECKED] ...
//                                 MENUITEM SEPARATOR END END
//   name TYPE "file"                 a binary resource of any other type (IMAGE, PNG, ...)
//
// A name is a number, a #define'd symbol (a number that remembers its symbol), a bare word or
// a quoted text name. Styles are '|'-joined style names and numbers; "NOT name" removes a bit
// from the control's default style. Strings take the escapes \n \t \r \\ \" \0 \a \xHHHH and ""
// for a quote. Comments are // and /* */. BEGIN/END may be written { }.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mfc/resources.h"

namespace mfc {

// Finds a file named in a script: name as written, relative to the folder of fromFile (then to
// the resource root). Sets resolvedName to the file's name relative to the root and content to
// its bytes; returns false when there is no such file.
using ResourceFileResolver =
    std::function<bool(const std::string& fromFile, const std::string& name, std::string& resolvedName, std::string& content)>;

// Parses one script, adding what it defines to sets (one set per language, created as needed).
// Returns false with error set to "file:line: message" on the first fault; sets may then hold
// part of the script.
bool ParseResourceScript(std::string_view text, const std::string& fileName, const ResourceFileResolver& resolve,
                         std::vector<ResourceSet>& sets, std::string& error);

// The value of a style or other constant name the parser knows (WS_*, DS_*, SS_*, BS_*, ES_*,
// CBS_*, LBS_*, PBS_*, UDS_*, SBS_*, IDOK...). False when unknown.
bool LookupBuiltinSymbol(std::string_view name, long long& value);

// Joins a folder-relative name onto the folder of fromFile and removes "." and ".." parts.
std::string JoinResourcePath(const std::string& fromFile, const std::string& name);

}  // namespace mfc
