// Built-in format ids. The codes are those Excel uses in en-US. They differ from the table of
// ECMA-376 Part 1, 18.8.30 where Excel itself differs (documented in [MS-OI29500] 2.1.712):
// 14 "m/d/yyyy" not "mm-dd-yy", 22 "m/d/yyyy h:mm", 37-40 with "_)" instead of a space, and 47
// "mm:ss.0" instead of "mmss.0". The locale-dependent currency (5-8) and accounting (41-44)
// formats are their en-US forms.
#include "host/numfmt/builtin_formats.h"

#include <array>

namespace qg::numfmt {
namespace {

constexpr std::array<std::u16string_view, 50> kBuiltin = {
    u"General",                 // 0
    u"0",                       // 1
    u"0.00",                    // 2
    u"#,##0",                   // 3
    u"#,##0.00",                // 4
    u"\"$\"#,##0_);\\(\"$\"#,##0\\)",                 // 5
    u"\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)",            // 6
    u"\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)",           // 7
    u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",      // 8
    u"0%",                      // 9
    u"0.00%",                   // 10
    u"0.00E+00",                // 11
    u"# ?/?",                   // 12
    u"# ?\?/??",                // 13 (written so to avoid the ??/ trigraph)
    u"m/d/yyyy",                // 14
    u"d-mmm-yy",                // 15
    u"d-mmm",                   // 16
    u"mmm-yy",                  // 17
    u"h:mm AM/PM",              // 18
    u"h:mm:ss AM/PM",           // 19
    u"h:mm",                    // 20
    u"h:mm:ss",                 // 21
    u"m/d/yyyy h:mm",           // 22
    u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",  // 23-36
    u"#,##0_);(#,##0)",         // 37
    u"#,##0_);[Red](#,##0)",    // 38
    u"#,##0.00_);(#,##0.00)",   // 39
    u"#,##0.00_);[Red](#,##0.00)",  // 40
    u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",                     // 41
    u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",      // 42
    u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)",            // 43
    u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)",  // 44
    u"mm:ss",                   // 45
    u"[h]:mm:ss",               // 46
    u"mm:ss.0",                 // 47
    u"##0.0E+0",                // 48
    u"@",                       // 49
};

}  // namespace

std::u16string_view BuiltinFormatCode(int id) {
  if (id < 0 || id >= static_cast<int>(kBuiltin.size())) return {};
  return kBuiltin[static_cast<std::size_t>(id)];
}

int BuiltinFormatId(std::u16string_view code) {
  if (code.empty()) return -1;
  for (std::size_t i = 0; i < kBuiltin.size(); ++i) {
    if (kBuiltin[i] == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qg::numfmt
