// The text pool of a workbook: every cell string and formula text lives here once, in one
// UTF-16 buffer, and cells refer to it by a 32-bit id. Strings with rich text (runs of
// differing fonts, as Range.Characters(...).Font reports them) carry their runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qg::model {

// One run of a rich string: characters [start, start + length) in UTF-16 units.
struct TextRun {
  uint32_t start = 0;
  uint32_t length = 0;
  // Index into Styles::fonts of the run's font; -1: the run has no font of its own and shows
  // the cell's font.
  int32_t font = -1;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

class StringPool {
 public:
  using Id = uint32_t;

  StringPool();

  // Appends a string and returns its id. Id 0 always holds "".
  Id Add(std::u16string_view text);
  // Appends a rich string. Runs are kept as given after clipping to the text; an empty run
  // list makes it a plain string.
  Id AddRich(std::u16string_view text, std::vector<TextRun> runs);

  // The text of an id; "" for an unknown id. The view stays valid until the next Add.
  std::u16string_view Get(Id id) const;
  // The runs of an id; empty for plain strings and unknown ids.
  std::span<const TextRun> Runs(Id id) const;
  bool IsRich(Id id) const { return rich_.count(id) != 0; }

  size_t size() const { return offsets_.size() - 1; }
  // Bytes held (text, offsets, runs), for memory accounting.
  size_t MemoryBytes() const;
  // Releases spare capacity after loading.
  void Compact();

 private:
  std::u16string text_;            // all strings back to back
  std::vector<uint32_t> offsets_;  // string i is text_[offsets_[i], offsets_[i+1])
  std::unordered_map<Id, std::vector<TextRun>> rich_;
};

}  // namespace qg::model
