// Range addresses as Excel writes and reads them: Range.Address in A1 and R1C1 style, and the
// reference texts that Range(...) accepts ("A1", "$B$2:$E$10", "B2:C3,E5:F6", "A:C", "3:5",
// "Sheet1!A1:B2", "'My Sheet'!A1", defined names, "Sheet1!LocalName").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/workbook.h"

namespace qg::host {

// The areas of a range: one area inline (no allocation for the common single-area range),
// more in a vector.
class AreaList {
 public:
  AreaList() = default;
  explicit AreaList(const model::RangeRef& one) : one_(one) {}
  explicit AreaList(std::vector<model::RangeRef> areas) {
    if (areas.size() == 1) one_ = areas[0];
    else many_ = std::move(areas);
  }
  // Copies of a one-area list (nearly all of them) do not touch the vector.
  AreaList(const AreaList& o) : one_(o.one_) {
    if (!o.many_.empty()) many_ = o.many_;
  }
  AreaList& operator=(const AreaList& o) {
    one_ = o.one_;
    if (o.many_.empty()) many_.clear();
    else if (this != &o) many_ = o.many_;
    return *this;
  }
  AreaList(AreaList&&) noexcept = default;
  AreaList& operator=(AreaList&&) noexcept = default;
  size_t size() const { return many_.empty() ? 1 : many_.size(); }
  const model::RangeRef& operator[](size_t i) const { return many_.empty() ? one_ : many_[i]; }
  const model::RangeRef& front() const { return (*this)[0]; }
  std::vector<model::RangeRef> ToVector() const {
    return many_.empty() ? std::vector<model::RangeRef>{one_} : many_;
  }
  friend bool operator==(const AreaList& a, const AreaList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  model::RangeRef one_{1, 1, 1, 1};
  std::vector<model::RangeRef> many_;
};

struct AddressStyle {
  bool rowAbsolute = true;
  bool columnAbsolute = true;
  bool r1c1 = false;
  model::CellRef relativeTo{1, 1};  // the base of relative R1C1 references
};

// One area as Range.Address writes it: "$B$2", "$B$2:$E$10", whole columns "$A:$C", whole rows
// "$3:$5" (the whole sheet is "$1:$1048576"); in R1C1 style "R2C2", "R2C2:R10C5", "C1:C3",
// "R3:R5", relative parts as "R[1]C[-2]".
std::u16string FormatArea(const model::RangeRef& area, const AddressStyle& style);
// The A1 form of FormatArea (st.r1c1 is not looked at) into a buffer, without allocating;
// returns the number of units written. "$XFD$1048576:$XFD$1048576" is the longest.
inline constexpr size_t kMaxA1AreaUnits = 40;
size_t FormatAreaA1(const model::RangeRef& area, const AddressStyle& style, char16_t (&buf)[kMaxA1AreaUnits]);
// The areas joined by ",".
std::u16string FormatAreas(const AreaList& areas, const AddressStyle& style);

// A sheet name as a reference writes it: quoted ("'My Sheet'", quotes doubled) when it holds
// anything but letters, digits, '_' and '.', or starts with a digit.
std::u16string QuoteSheetName(std::u16string_view name);

// A parsed reference text: the sheet it lies on and its areas, in order.
struct ParsedReference {
  int32_t sheet = -1;
  std::vector<model::RangeRef> areas;
};

// Parses a reference text as Range(...) takes it, areas separated by ",". Unqualified areas and
// names lie on `defaultSheet`; names are looked up as seen from that sheet (local first).
// nullopt for malformed text, unknown sheets or names, or areas on different sheets.
std::optional<ParsedReference> ParseReference(const model::Workbook& wb, int32_t defaultSheet,
                                              std::u16string_view text);

// The areas of a defined name's RefersTo ("=Sheet1!$A$1:$C$9,Sheet1!$E$1"); nullopt when it is not
// a plain reference (a constant, a formula, #REF!).
std::optional<ParsedReference> ParseNameReference(const model::Workbook& wb, const model::DefinedName& name);

// ASCII text of a UTF-16 view; nullopt when it holds anything else.
std::optional<std::string> ToAscii(std::u16string_view s);

}  // namespace qg::host
