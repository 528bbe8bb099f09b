/*
 * Opens a zip package from a path or from memory, indexes its parts by lower-case name and hands
 * out their contents as streams held to the load limits. Both constructors first rule out a
 * compound file, then let libzip open the archive, then run Init, which builds the name maps that
 * lookups rely on. A read goes through Find, which checks the declared sizes, and on to a
 * ZipStream, which checks the bytes that really come out and adds them to the package-wide total.
 * When libzip refuses an archive, small ReadAt callbacks go back to the raw bytes to explain why.
 */
#include "host/xlsx/internal/zip_package.h"

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "host/xlsx/internal/compound_file.h"
#include "host/xlsx/internal/error.h"

namespace qg::xlsx::detail {

namespace {

// Rounds to whole MiB from 1 MiB up, so 1363149 bytes (1.3 MiB) reads "1 MiB" and a size just over
// a limit can print the same figure as the limit. Smaller sizes are given exactly.
std::string Mib(uint64_t bytes) {
  char buf[64];
  if (bytes >= (1ull << 20))
    std::snprintf(buf, sizeof buf, "%.0f MiB", double(bytes) / double(1ull << 20));
  else
    std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
  return buf;
}

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The text belongs to the zip_error_t, so it is copied before zip_error_fini releases it.
  std::string s = zip_error_strerror(&e);
  zip_error_fini(&e);
  return s;
}

// Why an archive that is there cannot be opened. libzip reads a size or offset field holding
// 0xFFFFFFFF, the mark of a value kept in a zip64 extra field, and reports a missing field as
// "No such file" when the entry has none.
std::string OpenErrorText(int code) {
  if (code == ZIP_ER_NOENT)
    return "a size or offset field of the zip directory is 0xFFFFFFFF, the mark of a 64-bit value, but its entry "
           "has no 64-bit (zip64) field";
  return ZipErrorText(code);
}

[[noreturn]] void ThrowEncrypted() {
  throw LoadError("", "the workbook is encrypted (password-protected); encrypted workbooks cannot be read");
}

// A compound file is no zip: name what it is instead.
[[noreturn]] void ThrowCompoundFile(const ReadAt& read, uint64_t size) {
  switch (ClassifyCompoundFile(read, size)) {
    // ThrowEncrypted never returns, so this case cannot run on into the next one.
    case CompoundFileKind::EncryptedPackage: ThrowEncrypted();
    case CompoundFileKind::LegacyWorkbook:
      throw LoadError("", "the file is an Excel 97\u2013""2003 workbook (.xls); save it as .xlsx");
    case CompoundFileKind::Other: break;
  }
  throw LoadError("", "the file is an OLE2 compound file (an older Office format), not an xlsx package");
}

// These assemble little-endian values byte by byte, so neither the host's byte order nor the
// pointer's alignment matters. Bytes 78 56 34 12 give Le16 halves 0x5678 and 0x1234, and Le32
// joins them to 0x12345678. The caller must have checked that 2, 4 or 8 bytes are there.
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16; }
uint64_t Le64(const unsigned char* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// The first entry name that the zip's central directory holds twice, read by hand: libzip refuses
// such an archive whole ("File already exists") without saying which. "" when the directory
// cannot be read or holds no name twice.
std::string DuplicateEntryName(const ReadAt& read, uint64_t size) {
  // The end-of-central-directory record sits in the last 22 bytes plus a comment of up to 64 KiB.
  const uint64_t tailBytes = std::min<uint64_t>(size, 22 + 0xFFFF);
  std::vector<unsigned char> tail(tailBytes);
  if (tailBytes < 22 || !read(size - tailBytes, tail.data(), tail.size())) return "";
  // The record can start no later than 22 bytes before the end, which is where it sits when the
  // archive has no comment. The scan moves towards the front from there, so the signature nearest
  // the end wins.
  size_t eocd = tail.size() - 22;
  while (eocd > 0 && std::memcmp(&tail[eocd], "PK\x05\x06", 4) != 0) --eocd;
  if (std::memcmp(&tail[eocd], "PK\x05\x06", 4) != 0) return "";
  uint64_t entries = Le16(&tail[eocd + 10]), cdSize = Le32(&tail[eocd + 12]), cdOffset = Le32(&tail[eocd + 16]);
  // A field filled with ones means the real value did not fit and is kept in the 64-bit record;
  // one such field is enough to take all three values from there.
  if (entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    // zip64: a locator just before the record points to the 64-bit record.
    unsigned char locator[20], record[56];
    // Turns the index within tail into a file offset: with a size of 100000 the tail holds 65557
    // bytes, so index 65535 is offset 99978.
    const uint64_t at = size - tailBytes + eocd;
    if (at < 20 || !read(at - 20, locator, sizeof locator) || std::memcmp(locator, "PK\x06\x07", 4) != 0) return "";
    const uint64_t recordAt = Le64(locator + 8);
    if (recordAt > size - sizeof record || !read(recordAt, record, sizeof record) ||
        std::memcmp(record, "PK\x06\x06", 4) != 0)
      return "";
    entries = Le64(record + 32), cdSize = Le64(record + 40), cdOffset = Le64(record + 48);
  }
  // Comparing cdSize with what is left after cdOffset avoids a sum that could wrap. The 256 MiB
  // cap keeps a bogus size field from causing a huge allocation below.
  if (cdOffset > size || cdSize > size - cdOffset || cdSize > (256ull << 20)) return "";
  std::vector<unsigned char> cd(cdSize);
  if (!read(cdOffset, cd.data(), cd.size())) return "";
  std::unordered_set<std::string> seen;
  // Stops at the stated count or when fewer than the 46 bytes of a fixed entry header remain,
  // whichever comes first.
  for (size_t at = 0; entries-- > 0 && at + 46 <= cd.size();) {
    if (std::memcmp(&cd[at], "PK\x01\x02", 4) != 0) return "";
    const size_t nameBytes = Le16(&cd[at + 28]), extra = Le16(&cd[at + 30]), comment = Le16(&cd[at + 32]);
    if (at + 46 + nameBytes > cd.size()) return "";
    std::string name(reinterpret_cast<const char*>(&cd[at + 46]), nameBytes);
    // Names are compared byte for byte here; names that differ only in case are caught later, by
    // Init.
    if (!seen.insert(name).second) return name;
    // The variable-length name, extra field and comment follow the fixed header, so an 11-byte
    // name with neither of the others puts the next header 57 bytes on. An overlong extra or
    // comment just ends the loop.
    at += 46 + nameBytes + extra + comment;
  }
  return "";
}

// Why zip_open refused the archive, naming the part a duplicate-name refusal is about.
[[noreturn]] void ThrowOpenError(int code, const ReadAt& read, uint64_t size) {
  // If the search finds no repeated name, control falls through to the general message, so a
  // refusal is still reported.
  if (code == ZIP_ER_EXISTS) {
    const std::string name = DuplicateEntryName(read, size);
    if (!name.empty()) throw LoadError(name, "the package holds two parts of this name");
  }
  throw LoadError("", "not a valid xlsx package (zip): " + OpenErrorText(code));
}

// Returns 0 when the size cannot be had, which makes DuplicateEntryName give up with an empty
// name.
uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : uint64_t(n);
}

// Opens the file anew for each read and keeps only a copy of the path, so no handle has to be
// managed between calls. A short read counts as failure.
ReadAt ReadFromFile(const std::string& path) {
  return [path](uint64_t offset, void* buf, size_t n) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
    std::fclose(f);
    return ok;
  };
}

// Keeps the bare pointer, so the callback must not be used after the caller's buffer is gone.
ReadAt ReadFromMemory(const void* data, size_t size) {
  return [data, size](uint64_t offset, void* buf, size_t n) {
    // Testing n against the remainder, once offset is known to be in range, avoids overflow in
    // offset + n.
    if (offset > size || n > size - offset) return false;
    std::memcpy(buf, static_cast<const char*>(data) + offset, n);
    return true;
  };
}

// A part name that can be addressed: no empty, "." or ".." segments, no backslashes or NULs.
bool ValidEntryName(std::string_view n) {
  if (n.empty() || n.front() == '/' || n.back() == '/') return false;
  size_t start = 0;
  // Takes one segment per turn: "a/b" yields "a", then "b", whose missing slash ends the loop. In
  // "a//b" the second segment is empty and the name is refused.
  while (start <= n.size()) {
    size_t slash = n.find('/', start);
    std::string_view seg = n.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (char c : n)
    if (c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace

// Changes only A to Z, whatever the locale; bytes of non-ASCII characters pass through, so names
// differing in the case of such letters stay distinct. Keys and lookups must both go through here
// to match.
std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

ZipPackage::ZipPackage(const std::string& path, const LoadLimits& limits) : limits_(limits) {
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char head[8] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Done before zip_open, which could only say that the file is no zip. A file shorter than 8
    // bytes skips the test and is left to libzip.
    if (n == sizeof head && std::memcmp(head, kCompoundFileMagic, sizeof head) == 0)
      ThrowCompoundFile(ReadFromFile(path), FileSize(path));
  } else {
    throw LoadError("", std::string("cannot open the file: ") + std::strerror(errno));
  }
  int err = 0;
  zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!zip_) ThrowOpenError(err, ReadFromFile(path), FileSize(path));
  InitOrClose();
}

ZipPackage::ZipPackage(const void* data, size_t size, const LoadLimits& limits) : limits_(limits) {
  if (size >= 8 && std::memcmp(data, kCompoundFileMagic, 8) == 0) ThrowCompoundFile(ReadFromMemory(data, size), size);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the buffer with the caller, and libzip reads from it without
  // copying, so data must stay valid as long as the package is in use.
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  if (!src) {
    std::string msg = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw LoadError("", "not a valid xlsx package (zip): " + msg);
  }
  zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip_) {
    // zip_open_from_source takes over the source only on success, so after a failure it must be
    // freed here. The code is also read out before the error object is finished.
    zip_source_free(src);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    ThrowOpenError(code, ReadFromMemory(data, size), size);
  }
  zip_error_fini(&error);
  InitOrClose();
}

void ZipPackage::InitOrClose() {
  // A constructor that throws runs no destructor: release the archive here.
  try {
    Init();
  } catch (...) {
    zip_discard(zip_);
    zip_ = nullptr;
    throw;
  }
}

ZipPackage::~ZipPackage() {
  // zip_discard closes the archive without writing anything back.
  if (zip_) zip_discard(zip_);
}

void ZipPackage::Init() {
  zip_int64_t n = zip_get_num_entries(zip_, 0);
  if (n < 0) throw LoadError("", "not a valid xlsx package (zip): no entries");
  // Counts all directory entries, including those the loop below skips.
  if (uint64_t(n) > limits_.maxEntries)
    throw LoadError("", "the package has " + std::to_string(n) + " entries, more than the limit of " +
                            std::to_string(limits_.maxEntries));
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    std::string name = st.name;
    // Directory entries, whose names end in a slash, drop out here too. This comes before the
    // encryption test, so a skipped entry cannot cause that error.
    if (!ValidEntryName(name)) continue;  // never addressable
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ThrowEncrypted();
    std::string part = "/" + name;
    std::string lower = AsciiLower(part);
    // Part names compare without case, so two entries that differ only in case name one part.
    if (auto same = canonicalName_.find(lower); same != canonicalName_.end())
      throw LoadError(name, "the package holds two parts of this name (also as " + same->second.substr(1) +
                                "; part names compare without case)");
    // Inflating outside libzip needs a known CRC and a known size that fits 32 bits. Entries that
    // miss a condition, stored ones included, are left to libzip to decode.
    const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                          (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_SIZE) &&
                          st.size <= UINT32_MAX;
    // An unknown size is recorded as 0, so ZipStream::Read refuses such an entry at its first
    // byte.
    Entry e{uint64_t(i), (st.valid & ZIP_STAT_SIZE) ? uint64_t(st.size) : 0,
            (st.valid & ZIP_STAT_COMP_SIZE) ? uint64_t(st.comp_size) : 0, deflated,
            (st.valid & ZIP_STAT_CRC) ? uint32_t(st.crc) : 0};
    byLowerName_.emplace(lower, e);
    canonicalName_.emplace(lower, part);
    names_.push_back(part);
  }
  if (names_.empty()) throw LoadError("", "not a valid xlsx package (zip): the archive holds no parts");
}

bool ZipPackage::Has(std::string_view partName) const {
  return byLowerName_.count(AsciiLower(partName)) != 0;
}

// Keys begin with "/", so partName must too; case does not matter. The slash is dropped only for
// messages. The size checks use what the directory declares and run before any data is read.
const ZipPackage::Entry& ZipPackage::Find(std::string_view partName, std::string* canonical) const {
  std::string lower = AsciiLower(partName);
  auto it = byLowerName_.find(lower);
  std::string shown(partName.substr(partName.starts_with("/") ? 1 : 0));
  if (it == byLowerName_.end()) throw LoadError(shown, "the part is missing from the package");
  if (canonical) *canonical = canonicalName_.at(lower);
  const Entry& e = it->second;
  if (e.size > limits_.maxPartBytes)
    throw LoadError(shown, "the part is " + Mib(e.size) + " uncompressed, more than the limit of " +
                               Mib(limits_.maxPartBytes));
  // Small parts may compress extremely well, so the ratio counts only above the floor. A
  // compressed size of 0 is taken as 1, which keeps the division in the message defined.
  if (e.size > limits_.ratioFloorBytes &&
      double(e.size) > limits_.maxCompressionRatio * double(std::max<uint64_t>(e.compressed, 1)))
    throw LoadError(shown, "the part expands " + std::to_string(e.size / std::max<uint64_t>(e.compressed, 1)) +
                               " times when uncompressed, more than the limit of " +
                               std::to_string(uint64_t(limits_.maxCompressionRatio)) +
                               " (a zip bomb?)");
  return e;
}

// The total covers all streams of the package and never goes down, so reading the same part twice
// counts it twice.
void ZipPackage::Account(const std::string& part, uint64_t bytes) {
  totalRead_ += bytes;
  if (totalRead_ > limits_.maxPackageBytes)
    throw LoadError(part, "the package holds more than " + Mib(limits_.maxPackageBytes) +
                              " of uncompressed data, the limit");
}

std::string ZipPackage::Read(std::string_view partName) {
  auto s = Open(partName);
  std::string out;
  char buf[65536];
  for (;;) {
    size_t n = s->Read(buf, sizeof buf);
    // Reading on until 0 matters: Inflate compares the CRC only in the call that yields no more
    // bytes.
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

// The stream reports errors under the package's own spelling of the name, without the slash. It
// reads through this package's archive and adds to its total, so the package must outlive it.
std::unique_ptr<ZipStream> ZipPackage::Open(std::string_view partName) {
  std::string canonical;
  const Entry& e = Find(partName, &canonical);
  return std::make_unique<ZipStream>(*this, canonical.substr(1), e.index, e.size, e.deflated, e.crc);
}

// The inflating state of a deflated entry and the compressed bytes read for it.
struct ZipStream::Inflater {
  inflate_state state;
  uint32_t crc;  // the entry's, to compare with the output's at the end
  // Set once zip_fread returns 0; it tells input that merely needs refilling from input that has
  // run out.
  bool inputDone = false;
  // The inflate state points into this buffer between calls, so it is refilled only once avail_in
  // is 0.
  unsigned char input[1 << 16];
};

ZipStream::ZipStream(ZipPackage& pkg, const std::string& part, uint64_t index, uint64_t size,
                     bool deflated, uint32_t crc)
    : pkg_(pkg), part_(part), declared_(size) {
  // ZIP_FL_COMPRESSED makes libzip hand over the raw deflated bytes; with 0 it decompresses and
  // Read gets plain data.
  file_ = zip_fopen_index(pkg.zip_, index, deflated ? ZIP_FL_COMPRESSED : 0);
  if (!file_) throw LoadError(part_, std::string("cannot read the part: ") + zip_strerror(pkg.zip_));
  if (deflated) {
    inflater_ = std::make_unique<Inflater>();
    isal_inflate_init(&inflater_->state);
    inflater_->state.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate; the CRC-32 of the output kept
    inflater_->crc = crc;
  }
}

ZipStream::~ZipStream() {
  if (file_) zip_fclose(file_);
}

size_t ZipStream::Inflate(char* buf, size_t n) {
  inflate_state& s = inflater_->state;
  const auto corrupt = [&](const std::string& why) { return LoadError(part_, "the part is corrupt: " + why); };
  s.next_out = reinterpret_cast<uint8_t*>(buf);
  s.avail_out = uint32_t(std::min<size_t>(n, UINT32_MAX));
  // Repeats until there is at least one byte or the stream has finished, because callers take 0
  // for the end. A single isal_inflate call may use up input, such as a block header, without
  // producing output.
  while (s.block_state != ISAL_BLOCK_FINISH && s.next_out == reinterpret_cast<uint8_t*>(buf)) {
    if (s.avail_in == 0 && !inflater_->inputDone) {
      const zip_int64_t got = zip_fread(file_, inflater_->input, sizeof inflater_->input);
      if (got < 0) throw corrupt(zip_file_strerror(file_));
      inflater_->inputDone = got == 0;
      s.next_in = inflater_->input;
      s.avail_in = uint32_t(got);
    }
    const int rc = isal_inflate(&s);
    if (rc < 0) throw corrupt("invalid deflated data");
    // Tested after isal_inflate, so output the decoder still held back gets its chance to appear
    // before the data is declared cut short.
    if (s.block_state != ISAL_BLOCK_FINISH && s.avail_in == 0 && inflater_->inputDone &&
        s.next_out == reinterpret_cast<uint8_t*>(buf))
      throw corrupt("the deflated data ends early");
  }
  const size_t got = size_t(s.next_out - reinterpret_cast<uint8_t*>(buf));
  // The CRC is final only after the last block. Bytes finished in this call are returned first,
  // and the comparison happens in the next call, which produces none.
  if (got == 0 && s.block_state == ISAL_BLOCK_FINISH && s.crc != inflater_->crc) throw corrupt("CRC error");
  return got;
}

size_t ZipStream::Read(char* buf, size_t n) {
  // Must come before Inflate, whose loop waits for an output byte that would have no room.
  if (n == 0) return 0;
  zip_int64_t got;
  if (inflater_) {
    got = zip_int64_t(Inflate(buf, n));
  } else {
    got = zip_fread(file_, buf, n);
    if (got < 0) throw LoadError(part_, std::string("the part is corrupt: ") + zip_file_strerror(file_));
  }
  read_ += uint64_t(got);
  // Checked after each chunk, so an entry declaring 100 bytes but yielding 150 fails as soon as
  // the excess appears, and the overrun is never more than one buffer.
  if (read_ > declared_ || read_ > pkg_.limits_.maxPartBytes)
    throw LoadError(part_, "the part holds more data than its zip entry declares");
  pkg_.Account(part_, uint64_t(got));
  return size_t(got);
}

}  // namespace qg::xlsx::detail
