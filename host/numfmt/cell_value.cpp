/*
 * Converts error codes to their display texts and back through one table indexed by the enum's
 * value, so the table must keep the order of ErrorCode.
 */
#include "host/numfmt/cell_value.h"

#include <array>

namespace qg::numfmt {
namespace {

constexpr std::array<std::u16string_view, 8> kErrorTexts = {
    u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A", u"#GETTING_DATA",
};

}  // namespace

std::u16string_view ErrorText(ErrorCode code) {
  auto i = static_cast<std::size_t>(code);
  // A value outside the enum yields "#NULL!" instead of reading past the table.
  return i < kErrorTexts.size() ? kErrorTexts[i] : kErrorTexts[0];
}

bool ParseErrorText(std::u16string_view text, ErrorCode* code) {
  for (std::size_t i = 0; i < kErrorTexts.size(); ++i) {
    std::u16string_view e = kErrorTexts[i];
    if (e.size() != text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < e.size() && same; ++k) {
      char16_t c = text[k];
      // Folding the input alone is enough because the table is upper case: "#n/a" matches.
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      same = c == e[k];
    }
    if (same) {
      if (code) *code = static_cast<ErrorCode>(i);
      return true;
    }
  }
  return false;
}

}  // namespace qg::numfmt
