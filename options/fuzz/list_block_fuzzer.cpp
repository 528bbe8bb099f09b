// libFuzzer entry for the reader of the companion list block: any text another process leaves in
// the block must give lists, never a crash, a hang or a leak; the lists hold only what the
// format can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "options/list_block_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const CompanionLists lists = ParseCompanionListBlock(text);
  std::size_t counted = 0;
  for (std::size_t n : lists.layerLines) counted += n;
  if (counted != lists.layers.size()) std::abort();
  for (const CString& name : lists.layers)
    if (name.IsEmpty() || name.Find(u'|') >= 0 || name.Find(u'\n') >= 0 || name.Find(u'\0') >= 0) std::abort();
  if (lists.hasColours != !lists.colours.empty()) std::abort();
  if (lists.hasColours && lists.colours.size() != kListBlockColours) std::abort();
  for (const auto& c : lists.colours)
    if (c.colour > 0xFFFFFF) std::abort();
  return 0;
}
