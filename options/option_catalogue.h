// The option catalogue: every value the options sheet edits or remembers, page by page, with
// the section it lives in and the value a missing one means — what `quillgrid options --show`
// prints, with where each value came from.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

struct OptionInfo {
  const WCHAR* page;          // "Layer & Color", "Scale", "Object & Font Map", "Other", "Sheet"
  const WCHAR* name;          // the registry value's name
  bool global;                // always in the global section (else in the section the sheet edits)
  bool text;                  // REG_SZ (texts and real numbers); else REG_DWORD
  const WCHAR* defaultValue;  // what a missing value reads as, as text
};

// Every option, in page order.
const std::vector<OptionInfo>& OptionCatalogue();

struct ShownOption {
  const OptionInfo* info;
  CString value;   // the value in force (the default when missing), texts quoted
  CString source;  // "global", "current options" or "default"
};

// The value in force of every option for the sheet's section rule under funcState.
std::vector<ShownOption> DescribeOptions(int funcState);
