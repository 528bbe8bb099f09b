/*
 * Answers a formula text in up to three steps: compare it with the previous text, split it into
 * scratch_ and look up its key, and parse the tokens only when both miss. Each path past the lexer
 * ends in BindShape, which joins the shared parse to the references held in scratch_.
 */
#include "host/formula/parse_cache.h"

#include <algorithm>

namespace qg::formula {

ParseCache::ParseCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

ParseResult ParseCache::Get(std::u16string_view text) {
  if (last_parse_ && text == last_text_) {
    ++stats_.hits;
    return BindShape(*last_parse_, scratch_);
  }
  // LexFormula is about to overwrite scratch_, so the remembered text must not match again if
  // lexing fails.
  last_parse_ = nullptr;
  if (auto f = LexFormula(text, &scratch_)) {
    // Splitting the text into tokens is all the work there is to find this out again.
    ++stats_.parses;
    if (hook_) hook_(text);
    ParseResult r;
    r.status = f->status;
    r.position = f->pos;
    r.message = f->message;
    return r;
  }
  if (auto it = index_.find(std::u16string_view(scratch_.key)); it != index_.end()) {
    ++stats_.hits;
    if (it->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second);
    Remember(text, &it->second->parse);
    return BindShape(it->second->parse, scratch_);
  }
  ++stats_.parses;
  if (hook_) hook_(text);
  ShapeParse parse = ParseShape(scratch_);
  while (lru_.size() >= capacity_) {
    // The index key is a view into the entry's string, so it goes before the entry does.
    index_.erase(std::u16string_view(lru_.back().key));
    lru_.pop_back();
    ++stats_.evictions;
  }
  lru_.push_front(Entry{scratch_.key, std::move(parse)});
  index_.emplace(std::u16string_view(lru_.front().key), lru_.begin());
  Remember(text, &lru_.front().parse);
  return BindShape(lru_.front().parse, scratch_);
}

void ParseCache::Remember(std::u16string_view text, const ShapeParse* parse) {
  last_text_.assign(text);
  last_parse_ = parse;
}

void ParseCache::Clear() {
  last_parse_ = nullptr;
  index_.clear();
  lru_.clear();
}

}  // namespace qg::formula
