#include "companion/shared_list_block.h"

#include <algorithm>
#include <cstring>

namespace qg::companion {

bool SharedListBlock::Publish(const std::u16string& name, const std::u16string& text, std::string* error) {
  Withdraw();
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  // Every companion makes the block at least this large, so that a second companion's text fits
  // into the block the first one made (its size is fixed while anyone holds it).
  const std::size_t size = std::max<std::size_t>(bytes, kMinimumSize);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(size), name.c_str());
  if (!mapping) {
    if (error) *error = "cannot create the shared list block (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // An existing mapping keeps its own size; a view of our size fails when it is smaller.
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes);
  if (!view) {
    if (error)
      *error = existed ? "another companion holds a smaller shared list block; it is left as it is"
                       : "cannot map the shared list block (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(mapping);
    return false;
  }
  std::memcpy(view, text.c_str(), bytes);  // the text and its NUL
  m_mapping = mapping;
  m_view = view;
  return true;
}

void SharedListBlock::Withdraw() {
  if (m_view) UnmapViewOfFile(m_view);
  if (m_mapping) CloseHandle(m_mapping);
  m_view = nullptr;
  m_mapping = nullptr;
}

}  // namespace qg::companion
