// The companion list block in named shared memory, held for as long as this object lives.
//
// The options pages of the add-in open the mapping by name, read its UTF-16 text up to the first
// NUL and close it again; they never write. A mapping of that name that another companion holds
// already is reused when our text fits into it (the last companion to start wins), and left as
// it is otherwise. The text is written with its NUL; what follows the NUL is not read.
#pragma once

#include <string>

#include "platform/win/filemap.h"

namespace qg::companion {

class SharedListBlock {
 public:
  // The smallest block made: room for about 30,000 characters of layer names.
  static constexpr std::size_t kMinimumSize = 64 * 1024;

  SharedListBlock() = default;
  ~SharedListBlock() { Withdraw(); }
  SharedListBlock(const SharedListBlock&) = delete;
  SharedListBlock& operator=(const SharedListBlock&) = delete;

  // Creates (or opens) the mapping `name`, sized for the text and its NUL, and writes both.
  // False with *error set when the mapping cannot be created or mapped, or an existing one is
  // too small; nothing is held then.
  bool Publish(const std::u16string& name, const std::u16string& text, std::string* error);
  // Unmaps and closes; the name disappears when no other process holds it. Safe to repeat.
  void Withdraw();
  bool IsPublished() const { return m_view != nullptr; }

 private:
  HANDLE m_mapping = nullptr;
  void* m_view = nullptr;
};

}  // namespace qg::companion
