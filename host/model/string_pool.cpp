#include "host/model/string_pool.h"

#include <stdexcept>

namespace qg::model {

StringPool::StringPool() { offsets_ = {0, 0}; }

StringPool::Id StringPool::Add(std::u16string_view text) {
  if (text.empty()) return 0;
  if (text_.size() + text.size() > 0xFFFFFFF0u) throw std::length_error("string pool full");
  text_.append(text);
  offsets_.push_back(uint32_t(text_.size()));
  return Id(offsets_.size() - 2);
}

StringPool::Id StringPool::AddRich(std::u16string_view text, std::vector<TextRun> runs) {
  // Id 0 is shared by every empty string, so an empty rich string gets its own slot.
  if (text.empty() && runs.empty()) return 0;
  if (text_.size() + text.size() > 0xFFFFFFF0u) throw std::length_error("string pool full");
  text_.append(text);
  offsets_.push_back(uint32_t(text_.size()));
  Id id = Id(offsets_.size() - 2);
  std::vector<TextRun> kept;
  kept.reserve(runs.size());
  for (TextRun r : runs) {
    if (r.start >= text.size()) continue;
    if (r.length > text.size() - r.start) r.length = uint32_t(text.size() - r.start);
    if (r.length == 0) continue;
    kept.push_back(r);
  }
  if (!kept.empty()) rich_.emplace(id, std::move(kept));
  return id;
}

std::u16string_view StringPool::Get(Id id) const {
  if (size_t(id) + 1 >= offsets_.size()) return {};
  return std::u16string_view(text_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
}

std::span<const TextRun> StringPool::Runs(Id id) const {
  auto it = rich_.find(id);
  if (it == rich_.end()) return {};
  return it->second;
}

size_t StringPool::MemoryBytes() const {
  size_t n = text_.capacity() * sizeof(char16_t) + offsets_.capacity() * sizeof(uint32_t);
  for (const auto& [id, runs] : rich_) n += 32 + runs.capacity() * sizeof(TextRun);
  return n;
}

void StringPool::Compact() {
  text_.shrink_to_fit();
  offsets_.shrink_to_fit();
}

}  // namespace qg::model
