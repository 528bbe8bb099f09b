// CClipboardDataObject: the clipboard seen as an OLE data object, as the picture export reads
// it: attach, walk the formats offered, test and copy out the data of one format.
#pragma once

#include <vector>

#include "platform/win/clipboard.h"

class CClipboardDataObject {
 public:
  // Takes a snapshot of the formats the clipboard offers. FALSE when the clipboard cannot be
  // opened (another thread holds it).
  BOOL AttachClipboard();
  // Restarts the walk over the formats.
  void BeginEnumFormats() { m_next = 0; }
  // The next format of the walk; FALSE at the end.
  BOOL GetNextFormat(UINT* format);
  // Whether the clipboard still offers the format.
  BOOL IsDataAvailable(UINT format) const;
  // A copy of the format's data in a new moveable block that the caller frees with GlobalFree;
  // null when the clipboard has no data of the format or cannot be opened.
  HGLOBAL GetGlobalData(UINT format) const;

 private:
  std::vector<UINT> m_formats;
  std::size_t m_next = 0;
};
