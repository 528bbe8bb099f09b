// What an OLE2 compound file (the container of Office's binary formats) holds, told from the
// names in its directory: an encrypted workbook package (its "EncryptionInfo" and
// "EncryptedPackage" streams), a legacy Excel 97-2003 workbook (its "Workbook" or, before 97,
// "Book" stream), or something else. Only the header, the allocation table and the directory
// are read; every sector number is checked against the file's size and every chain is bounded,
// so a hostile file cannot make the reader loop or read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qg::xlsx::detail {

// The first eight bytes of every compound file.
inline constexpr unsigned char kCompoundFileMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum class CompoundFileKind { EncryptedPackage, LegacyWorkbook, Other };

// Reads n bytes at offset into buf; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buf, size_t n)>;

// The kind of the compound file of `size` bytes that read gives (its magic already seen);
// Other when its directory cannot be read.
CompoundFileKind ClassifyCompoundFile(const ReadAt& read, uint64_t size);

}  // namespace qg::xlsx::detail
