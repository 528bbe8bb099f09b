// The add-in's reader of the companion list block: the layers of the companion's drawing and
// its colours, which the Layer & Color page offers in its lists.
//
// The companion publishes the block in the named shared memory section
// "44B6A251-3F73-4f4b-8A23-F17A5E2A3C5D"; the add-in opens it for reading, copies the UTF-16LE
// text up to its first NUL (or the end of the view) and closes it again. The text is lines
// separated by LF, empty lines skipped. A line longer than 36 characters counts when it starts
// with one of two markers (compared without case), followed by one separator character of any
// kind and "|"-separated fields:
//   "9E8AD1F9-1A5E-48c9-BB9E-20FBA39AA9DB"  layer names (empty ones skipped, a leading "*" removed)
//   "0D48CF1C-0FF1-4e58-B770-C6D63E9BF408"  colours, decimal COLORREFs (the low 24 bits count);
//                                            only the first 257 are used
// The block is another process's memory: nothing in it is trusted beyond that, and at most
// kMaxListBlockChars characters are read.
#pragma once

#include <string_view>
#include <vector>

#include "platform/mfc/colour_picker.h"

inline constexpr const WCHAR* kCompanionListBlockName = u"44B6A251-3F73-4f4b-8A23-F17A5E2A3C5D";
inline constexpr const WCHAR* kLayerLineMarker = u"9E8AD1F9-1A5E-48c9-BB9E-20FBA39AA9DB";
inline constexpr const WCHAR* kColourLineMarker = u"0D48CF1C-0FF1-4e58-B770-C6D63E9BF408";
inline constexpr std::size_t kListBlockColours = 257;
inline constexpr std::size_t kMaxListBlockChars = 4 * 1024 * 1024;

struct CompanionLists {
  // The names of every layer line, in order (duplicates as they come).
  std::vector<CString> layers;
  // One slice per layer line: how many of `layers` it added (the page widens its lists per line).
  std::vector<std::size_t> layerLines;
  // When a colour line came: the 257 entries of the last one, each black and unnamed unless the
  // line filled it (then named with its position in decimal).
  bool hasColours = false;
  std::vector<CColourPickerCB::Colour> colours;
};

// The lists that the text of a block holds (text up to its first NUL is used).
CompanionLists ParseCompanionListBlock(std::u16string_view text);

// Reads the block that the companion publishes. False when there is none (lists left empty).
bool ReadCompanionListBlock(CompanionLists& lists);
