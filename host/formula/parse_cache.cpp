#include "host/formula/parse_cache.h"

#include <algorithm>

namespace qg::formula {

ParseCache::ParseCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

std::shared_ptr<const ParseResult> ParseCache::Get(std::u16string_view text) {
  if (auto it = index_.find(text); it != index_.end()) {
    ++stats_.hits;
    if (it->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->result;
  }
  ++stats_.parses;
  if (hook_) hook_(text);
  auto result = std::make_shared<const ParseResult>(ParseFormula(text));
  // A text beyond the formula length limit is refused without being kept: caching it would let
  // one huge input hold its whole size in memory.
  if (text.size() > kMaxFormulaLength) return result;
  while (lru_.size() >= capacity_) {
    index_.erase(std::u16string_view(lru_.back().text));
    lru_.pop_back();
    ++stats_.evictions;
  }
  lru_.push_front(Entry{std::u16string(text), result});
  index_.emplace(std::u16string_view(lru_.front().text), lru_.begin());
  return result;
}

void ParseCache::Clear() {
  index_.clear();
  lru_.clear();
}

}  // namespace qg::formula
