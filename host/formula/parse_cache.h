// A bounded cache of parsed formulas keyed by their exact text. The conditional-format reader
// evaluates the same condition text for every cell of its range (after rewriting, often the very
// same text), so each distinct text is parsed once while it stays among the most recently used.
// Failed parses are cached too. Not thread-safe: one cache per thread (Excel's UI thread).
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/formula/parser.h"

namespace qg::formula {

class ParseCache {
 public:
  struct Stats {
    size_t hits = 0;       // lookups answered from the cache
    size_t parses = 0;     // texts parsed (cache misses)
    size_t evictions = 0;  // entries dropped to stay within the capacity
  };

  // A cache holding at most `capacity` parses (at least 1).
  explicit ParseCache(size_t capacity = 512);
  ParseCache(const ParseCache&) = delete;
  ParseCache& operator=(const ParseCache&) = delete;

  // The parse of `text`: the cached one, or a new ParseFormula that is then cached, dropping
  // the least recently used entry when full. Never null.
  std::shared_ptr<const ParseResult> Get(std::u16string_view text);

  // Called with the text each time Get parses (not on hits); for tests and diagnostics.
  void SetParseHook(std::function<void(std::u16string_view)> hook) { hook_ = std::move(hook); }

  const Stats& stats() const { return stats_; }
  size_t size() const { return lru_.size(); }
  size_t capacity() const { return capacity_; }
  void Clear();

 private:
  struct Entry {
    std::u16string text;
    std::shared_ptr<const ParseResult> result;
  };
  size_t capacity_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::u16string_view, std::list<Entry>::iterator> index_;  // views into lru_
  std::function<void(std::u16string_view)> hook_;
  Stats stats_;
};

}  // namespace qg::formula
