/*
 * Copies the companion's shared text into a string of its own, releases the memory and only then
 * parses the copy into layer names and colours. Parsing goes line by line: the marker decides the
 * kind of line, Fields cuts up the rest, and lines with neither marker are passed over. Layer
 * lines add up, whereas a later colour line replaces an earlier one.
 */
#include "options/list_block_reader.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/win/filemap.h"

namespace {

constexpr std::size_t kMarkerLength = 36;

// The line must be longer than the marker, since no length is checked here; the parser skips
// shorter ones first. Only the letters a to z are folded.
bool StartsWithMarker(std::u16string_view line, const WCHAR* marker) {
  for (std::size_t i = 0; i < kMarkerLength; ++i) {
    char16_t a = line[i], b = marker[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - u'a' + u'A');
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - u'a' + u'A');
    if (a != b) return false;
  }
  return true;
}

// The "|"-separated fields after the marker and its separator, empty ones skipped.
std::vector<std::u16string_view> Fields(std::u16string_view line) {
  std::vector<std::u16string_view> out;
  // The separator is dropped whatever it is. A line of exactly 37 characters leaves an empty rest
  // and so no fields.
  std::u16string_view rest = line.substr(kMarkerLength + 1);
  while (!rest.empty()) {
    const std::size_t bar = rest.find(u'|');
    const std::u16string_view field = rest.substr(0, bar);
    if (!field.empty()) out.push_back(field);
    if (bar == std::u16string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return out;
}

// A decimal integer as wcstol reads it: leading white space and a sign, digits up to the first
// other character, no digits giving 0, out of range giving LONG_MAX or LONG_MIN.
long ParseLong(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  long long v = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    // Holding the value at 2^31 keeps the next multiplication within range however many digits
    // follow. -2147483648 reaches 2^31 without passing it and is returned exactly; 2147483648 is
    // cut to 2147483647 below.
    if (v > 0x80000000LL) overflow = true, v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (overflow || v > INT32_MAX || v < INT32_MIN) return negative ? INT32_MIN : INT32_MAX;
  return static_cast<long>(v);
}

}  // namespace

CompanionLists ParseCompanionListBlock(std::u16string_view text) {
  CompanionLists lists;
  const std::size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (text.size() > kMaxListBlockChars) text = text.substr(0, kMaxListBlockChars);
  while (!text.empty()) {
    const std::size_t lf = text.find(u'\n');
    const std::u16string_view line = text.substr(0, lf);
    text = lf == std::u16string_view::npos ? std::u16string_view() : text.substr(lf + 1);
    if (line.size() <= kMarkerLength) continue;
    if (StartsWithMarker(line, kLayerLineMarker)) {
      std::size_t added = 0;
      for (std::u16string_view name : Fields(line)) {
        // One star only: "*Walls" gives "Walls" and "**A" gives "*A". Fields returns no empty
        // field, so front() is valid.
        if (name.front() == u'*') name.remove_prefix(1);
        if (name.empty()) continue;  // a lone "*" names no layer
        lists.layers.emplace_back(name);
        ++added;
      }
      // Pushed even when it is 0, so the counts always add up to the size of `layers`.
      lists.layerLines.push_back(added);
    } else if (StartsWithMarker(line, kColourLineMarker)) {
      lists.hasColours = true;
      // Starts afresh for each colour line. Skipped empty fields take no position: "5||7" fills
      // positions 0 and 1.
      lists.colours.assign(kListBlockColours, CColourPickerCB::Colour{});
      std::size_t k = 0;
      for (std::u16string_view field : Fields(line)) {
        if (k == kListBlockColours) break;
        // A negative number is masked too: -1 becomes 0xFFFFFF.
        lists.colours[k].colour = static_cast<COLORREF>(static_cast<unsigned long>(ParseLong(field)) & 0xFFFFFF);
        lists.colours[k].name.Format(u"%d", static_cast<int>(k));
        ++k;
      }
    }
  }
  return lists;
}

bool ReadCompanionListBlock(CompanionLists& lists) {
  lists = CompanionLists{};
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kCompanionListBlockName);
  if (!mapping) return false;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  MEMORY_BASIC_INFORMATION info{};
  // The region's size bounds the scan in case the text has no NUL; if the query fails, the size is
  // 0 and nothing is read.
  std::size_t bytes = VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
  std::size_t chars = std::min(bytes / sizeof(char16_t), kMaxListBlockChars);
  // Copied first, up to the NUL: the companion may rewrite the block while it is read.
  const char16_t* p = static_cast<const char16_t*>(view);
  std::size_t length = 0;
  while (length < chars && p[length] != u'\0') ++length;
  std::u16string text(p, length);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  lists = ParseCompanionListBlock(text);
  // True means that a block was there, even if it held no usable line.
  return true;
}
