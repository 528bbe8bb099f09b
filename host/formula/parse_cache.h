// A bounded cache of parsed formulas keyed by their shape: the text's tokens with each cell or
// range reference (with its sheet qualifier) as a placeholder slot. The conditional-format
// reader evaluates one condition for every cell of its range, written each time with that
// cell's address ("$C$5>5", "$C$6>5", ...); those texts have one shape, so the condition is
// parsed once while the shape stays among the most recently used, and each text only pays for
// being split into tokens. Defined names, constants and operators are part of the shape.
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
#include "host/formula/shape.h"

namespace qg::formula {

class ParseCache {
 public:
  struct Stats {
    size_t hits = 0;       // lookups answered from the cache
    size_t parses = 0;     // texts parsed (cache misses)
    size_t evictions = 0;  // entries dropped to stay within the capacity
  };

  // A cache holding at most `capacity` parsed shapes (at least 1).
  explicit ParseCache(size_t capacity = 512);
  ParseCache(const ParseCache&) = delete;
  ParseCache& operator=(const ParseCache&) = delete;

  // The parse of `text`, as ParseFormula gives it: the formula is the cached parse of the
  // text's shape, or a new one that is then cached, dropping the least recently used entry
  // when full; the references are this text's own. A text longer than kMaxFormulaLength, or
  // one that cannot be split into tokens, is refused each time without being kept.
  ParseResult Get(std::u16string_view text);

  // Called with the text each time Get parses (not on hits); for tests and diagnostics.
  void SetParseHook(std::function<void(std::u16string_view)> hook) { hook_ = std::move(hook); }

  const Stats& stats() const { return stats_; }
  size_t size() const { return lru_.size(); }
  size_t capacity() const { return capacity_; }
  void Clear();

 private:
  void Remember(std::u16string_view text, const ShapeParse* parse);

  struct Entry {
    std::u16string key;  // FormulaShape::key
    ShapeParse parse;
  };
  size_t capacity_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::u16string_view, std::list<Entry>::iterator> index_;  // views into lru_
  std::function<void(std::u16string_view)> hook_;
  Stats stats_;
  FormulaShape scratch_;  // the text being looked up; its buffers are reused from call to call
  // The text of the last successful Get and its entry's parse (null when there is none):
  // asked for again, its shape is in scratch_ still and its entry is the most recent one, so
  // one comparison of the text answers, as when a condition without references is evaluated
  // for every cell.
  std::u16string last_text_;
  const ShapeParse* last_parse_ = nullptr;
};

}  // namespace qg::formula
