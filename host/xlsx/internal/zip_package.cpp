#include "host/xlsx/internal/zip_package.h"

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/xlsx/internal/error.h"

namespace qg::xlsx::detail {

namespace {

constexpr unsigned char kCompoundFileMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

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

// A part name that can be addressed: no empty, "." or ".." segments, no backslashes or NULs.
bool ValidEntryName(std::string_view n) {
  if (n.empty() || n.front() == '/' || n.back() == '/') return false;
  size_t start = 0;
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
    if (n == sizeof head && std::memcmp(head, kCompoundFileMagic, sizeof head) == 0) ThrowEncrypted();
  } else {
    throw LoadError("", std::string("cannot open the file: ") + std::strerror(errno));
  }
  int err = 0;
  zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!zip_) throw LoadError("", "not a valid xlsx package (zip): " + OpenErrorText(err));
  InitOrClose();
}

ZipPackage::ZipPackage(const void* data, size_t size, const LoadLimits& limits) : limits_(limits) {
  if (size >= 8 && std::memcmp(data, kCompoundFileMagic, 8) == 0) ThrowEncrypted();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  if (!src) {
    std::string msg = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw LoadError("", "not a valid xlsx package (zip): " + msg);
  }
  zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip_) {
    zip_source_free(src);
    std::string msg = OpenErrorText(zip_error_code_zip(&error));
    zip_error_fini(&error);
    throw LoadError("", "not a valid xlsx package (zip): " + msg);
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
  if (zip_) zip_discard(zip_);
}

void ZipPackage::Init() {
  zip_int64_t n = zip_get_num_entries(zip_, 0);
  if (n < 0) throw LoadError("", "not a valid xlsx package (zip): no entries");
  if (uint64_t(n) > limits_.maxEntries)
    throw LoadError("", "the package has " + std::to_string(n) + " entries, more than the limit of " +
                            std::to_string(limits_.maxEntries));
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    std::string name = st.name;
    if (!ValidEntryName(name)) continue;  // never addressable
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ThrowEncrypted();
    std::string part = "/" + name;
    std::string lower = AsciiLower(part);
    if (byLowerName_.count(lower)) continue;  // duplicate: the first one counts
    const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                          (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_SIZE) &&
                          st.size <= UINT32_MAX;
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
  if (e.size > limits_.ratioFloorBytes &&
      double(e.size) > limits_.maxCompressionRatio * double(std::max<uint64_t>(e.compressed, 1)))
    throw LoadError(shown, "the part expands " + std::to_string(e.size / std::max<uint64_t>(e.compressed, 1)) +
                               " times when uncompressed, more than the limit of " +
                               std::to_string(uint64_t(limits_.maxCompressionRatio)) +
                               " (a zip bomb?)");
  return e;
}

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
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

std::unique_ptr<ZipStream> ZipPackage::Open(std::string_view partName) {
  std::string canonical;
  const Entry& e = Find(partName, &canonical);
  return std::make_unique<ZipStream>(*this, canonical.substr(1), e.index, e.size, e.deflated, e.crc);
}

// The inflating state of a deflated entry and the compressed bytes read for it.
struct ZipStream::Inflater {
  inflate_state state;
  uint32_t crc;  // the entry's, to compare with the output's at the end
  bool inputDone = false;
  unsigned char input[1 << 16];
};

ZipStream::ZipStream(ZipPackage& pkg, const std::string& part, uint64_t index, uint64_t size,
                     bool deflated, uint32_t crc)
    : pkg_(pkg), part_(part), declared_(size) {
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
    if (s.block_state != ISAL_BLOCK_FINISH && s.avail_in == 0 && inflater_->inputDone &&
        s.next_out == reinterpret_cast<uint8_t*>(buf))
      throw corrupt("the deflated data ends early");
  }
  const size_t got = size_t(s.next_out - reinterpret_cast<uint8_t*>(buf));
  if (got == 0 && s.block_state == ISAL_BLOCK_FINISH && s.crc != inflater_->crc) throw corrupt("CRC error");
  return got;
}

size_t ZipStream::Read(char* buf, size_t n) {
  if (n == 0) return 0;
  zip_int64_t got;
  if (inflater_) {
    got = zip_int64_t(Inflate(buf, n));
  } else {
    got = zip_fread(file_, buf, n);
    if (got < 0) throw LoadError(part_, std::string("the part is corrupt: ") + zip_file_strerror(file_));
  }
  read_ += uint64_t(got);
  if (read_ > declared_ || read_ > pkg_.limits_.maxPartBytes)
    throw LoadError(part_, "the part holds more data than its zip entry declares");
  pkg_.Account(part_, uint64_t(got));
  return size_t(got);
}

}  // namespace qg::xlsx::detail
