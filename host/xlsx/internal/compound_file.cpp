#include "host/xlsx/internal/compound_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace qg::xlsx::detail {

namespace {

constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;  // larger numbers mark free or chain ends
constexpr size_t kHeaderDifat = 109;                // allocation-table sectors the header lists
constexpr size_t kEntryBytes = 128;                 // one directory entry

uint32_t Le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Directory names compare without case (ASCII letters fold).
bool SameName(const std::u16string& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

class Reader {
 public:
  Reader(const ReadAt& read, uint64_t size) : read_(read), size_(size) {}

  bool Open() {
    unsigned char h[512];
    if (size_ < sizeof h || !read_(0, h, sizeof h)) return false;
    const uint16_t shift = Le16(h + 0x1E);
    if (shift != 9 && shift != 12) return false;  // 512- or 4096-byte sectors
    sectorBytes_ = size_t(1) << shift;
    sectors_ = (size_ - 1) / sectorBytes_;  // the header takes the first sector's room
    directoryStart_ = Le32(h + 0x30);
    // The allocation table's sectors: 109 in the header, the rest in a chain of DIFAT sectors
    // whose last entry points to the next.
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < kHeaderDifat; ++i) {
      const uint32_t s = Le32(h + 0x4C + 4 * i);
      if (s <= kMaxRegularSector) fatSectors.push_back(s);
    }
    std::vector<unsigned char> sector(sectorBytes_);
    uint32_t difat = Le32(h + 0x44);
    for (uint64_t hops = 0; difat <= kMaxRegularSector && hops < sectors_; ++hops) {
      if (!Sector(difat, sector.data())) return false;
      const size_t per = sectorBytes_ / 4 - 1;
      for (size_t i = 0; i < per; ++i) {
        const uint32_t s = Le32(&sector[4 * i]);
        if (s <= kMaxRegularSector) fatSectors.push_back(s);
      }
      difat = Le32(&sector[4 * per]);
    }
    if (fatSectors.size() > sectors_) return false;
    for (uint32_t s : fatSectors) {
      if (!Sector(s, sector.data())) return false;
      for (size_t i = 0; i < sectorBytes_; i += 4) fat_.push_back(Le32(&sector[i]));
    }
    return true;
  }

  // Calls see(name, type) for each used entry of the directory; stops when see returns true.
  template <typename F>
  bool ForEachEntry(F see) {
    std::vector<unsigned char> sector(sectorBytes_);
    uint32_t s = directoryStart_;
    for (uint64_t hops = 0; s <= kMaxRegularSector; ++hops) {
      if (hops >= sectors_ || !Sector(s, sector.data())) return false;
      for (size_t at = 0; at + kEntryBytes <= sectorBytes_; at += kEntryBytes) {
        const unsigned char* e = &sector[at];
        const uint16_t bytes = Le16(e + 0x40);  // with the terminating NUL
        const unsigned char type = e[0x42];      // 1 storage, 2 stream, 5 root
        if (type == 0 || bytes < 2 || bytes > 64 || bytes % 2) continue;
        std::u16string name;
        for (size_t i = 0; i + 2 < bytes; i += 2) name += char16_t(Le16(e + i));
        if (see(name, type)) return true;
      }
      if (s >= fat_.size()) return false;
      s = fat_[s];
    }
    return true;
  }

 private:
  bool Sector(uint32_t s, unsigned char* out) {
    return s < sectors_ && read_((uint64_t(s) + 1) * sectorBytes_, out, sectorBytes_);
  }

  const ReadAt& read_;
  uint64_t size_;
  size_t sectorBytes_ = 512;
  uint64_t sectors_ = 0;
  uint32_t directoryStart_ = 0;
  std::vector<uint32_t> fat_;
};

}  // namespace

CompoundFileKind ClassifyCompoundFile(const ReadAt& read, uint64_t size) {
  Reader r(read, size);
  if (!r.Open()) return CompoundFileKind::Other;
  bool encrypted = false, legacy = false;
  r.ForEachEntry([&](const std::u16string& name, unsigned char type) {
    if (type != 2) return false;  // streams only
    encrypted = encrypted || SameName(name, u"EncryptedPackage");
    legacy = legacy || SameName(name, u"Workbook") || SameName(name, u"Book");
    return encrypted;
  });
  return encrypted ? CompoundFileKind::EncryptedPackage
         : legacy  ? CompoundFileKind::LegacyWorkbook
                   : CompoundFileKind::Other;
}

}  // namespace qg::xlsx::detail
