// A cell record cut down to what the session reads of it, for handing it to another thread.
//
// A cell record is 13 KB, nearly all of it string fields that the add-in zeroes past their text.
// The session reads the fields before the strings (the box, the look, the edges) and szText,
// szFormula, szFontRuns and szFontName up to their terminators (ImportedTable::AppendCell);
// CompactCellRecord keeps exactly that, a few hundred bytes for a usual cell, and
// ExpandCompactCellRecord puts it back in its place in a record-sized buffer.
//
// The expanded record is the same record to the session, not to anyone else: the units after each
// terminator, the addresses and the sheet name are whatever the buffer held before. A capture
// needs the record's bytes as they came and takes the record whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qg::companion {

// Writes the compact form of a cell record of kCellRecordSize bytes (any alignment) to `out`,
// which has room for kCellRecordSize bytes (the compact form is never longer); returns its size.
std::size_t CompactCellRecord(const std::uint8_t* record, std::uint8_t* out);

// Writes the fields a compact form holds into `record` (kCellRecordSize bytes), leaving the rest
// of it as it was. `compact` is what CompactCellRecord wrote.
void ExpandCompactCellRecord(const std::uint8_t* compact, std::uint8_t* record);

}  // namespace qg::companion
