// What the add-in's four commands need besides the add-in object: where the help file is.
#pragma once

#include "platform/mfc/cstring.h"

// The help file: "Quillgrid.chm" in the install folder. The folder is the file-path folder of
// HKEY_LOCAL_MACHINE\software\Tarvo\Tarvo2018\Quillgrid "Path" when that is set and not empty
// (so "/opt/tarvo/Quillgrid/" gives /opt/tarvo/Quillgrid/Quillgrid.chm and "/opt/tarvo/Quillgrid"
// gives /opt/tarvo/Quillgrid.chm), else the folder of the add-in's own library.
CString HelpFilePath();
