// The zip container of a package, over libzip, with the size limits applied: entries are found
// by part name (case-insensitive, as OPC part names are), read whole or streamed in chunks, and
// every read is checked against the per-part, whole-package and compression-ratio limits.
// Deflated entries are inflated with ISA-L (libzip hands over their compressed bytes), which
// inflates a worksheet two to three times as fast as zlib; their checksum is checked at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/xlsx/xlsx_reader.h"

struct zip;
struct zip_file;

namespace qg::xlsx::detail {

class ZipPackage;

// Reads one entry in chunks; throws LoadError when the data is corrupt or exceeds a limit.
class ZipStream {
 public:
  ZipStream(ZipPackage& pkg, const std::string& part, uint64_t index, uint64_t size, bool deflated,
            uint32_t crc);
  ~ZipStream();
  ZipStream(const ZipStream&) = delete;
  ZipStream& operator=(const ZipStream&) = delete;
  // Reads up to n bytes; 0 at the end of the entry.
  size_t Read(char* buf, size_t n);
  const std::string& part() const { return part_; }

 private:
  struct Inflater;
  size_t Inflate(char* buf, size_t n);

  ZipPackage& pkg_;
  std::string part_;
  zip_file* file_ = nullptr;
  std::unique_ptr<Inflater> inflater_;  // deflated entries only
  uint64_t declared_ = 0;
  uint64_t read_ = 0;
};

class ZipPackage {
 public:
  // Opens the zip at path (or the buffer); throws LoadError when it is not a readable zip: with
  // part "" and what the file is for a compound file (an encrypted package, an Excel 97-2003
  // workbook), with the part's name for a part name the zip holds twice (case aside).
  ZipPackage(const std::string& path, const LoadLimits& limits);
  ZipPackage(const void* data, size_t size, const LoadLimits& limits);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // Part names are absolute ("/xl/workbook.xml").
  bool Has(std::string_view partName) const;
  // The whole part; throws LoadError when missing, too large or corrupt.
  std::string Read(std::string_view partName);
  std::unique_ptr<ZipStream> Open(std::string_view partName);
  // Every part name in the zip, in entry order.
  const std::vector<std::string>& Parts() const { return names_; }
  const LoadLimits& limits() const { return limits_; }

 private:
  friend class ZipStream;
  void Init();
  void InitOrClose();
  struct Entry {
    uint64_t index;
    uint64_t size;
    uint64_t compressed;
    bool deflated;  // with its checksum known
    uint32_t crc;
  };
  const Entry& Find(std::string_view partName, std::string* canonical) const;
  void Account(const std::string& part, uint64_t bytes);

  LoadLimits limits_;
  zip* zip_ = nullptr;
  std::vector<std::string> names_;
  std::unordered_map<std::string, Entry> byLowerName_;
  std::unordered_map<std::string, std::string> canonicalName_;
  uint64_t totalRead_ = 0;
};

// Lower-cases ASCII letters.
std::string AsciiLower(std::string_view s);

}  // namespace qg::xlsx::detail
