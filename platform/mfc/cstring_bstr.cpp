// CString to BSTR, kept apart so that code without BSTRs does not pull in the OLE strings.
#include "platform/com/variant.h"
#include "platform/mfc/cstring.h"

BSTR CString::AllocSysString() const { return SysAllocStringLen(GetString(), static_cast<UINT>(GetLength())); }
