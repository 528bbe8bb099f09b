/*
 * Builds xlsx packages, plain zip archives and OLE2 compound files as byte strings for tests to
 * load. The builder's setters only record what is asked for; Build turns the records into an
 * ordered list of entries, filters out the omitted ones and passes the rest to the zip writer.
 * That order matters, because a later entry replaces an earlier one of the same name. The writer
 * goes through a temporary file, which it reads back and removes. Names, targets and bodies are
 * pasted into the XML unescaped, so callers pass text that is already valid there.
 */
#include "host/xlsx/tests/package_builder.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace qg::xlsx::testing {

namespace {

std::string TempDir() {
  const char* t = std::getenv("TEST_TMPDIR");
  if (!t) t = std::getenv("TMPDIR");
  return t ? t : "/tmp";
}

// A full URL passes through, so a test can use a type outside the two built-in prefixes; of the
// short names, only activeXControlBinary gets the Microsoft prefix.
std::string RelType(const std::string& kind) {
  if (kind.starts_with("http")) return kind;
  if (kind == "ctrlProp" || kind == "activeXControlBinary")
    return (kind == "activeXControlBinary" ? "http://schemas.microsoft.com/office/2006/relationships/"
                                           : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + kind;
  return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind;
}

std::string RelsXml(const std::vector<std::tuple<std::string, std::string, std::string>>& rels) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, kind, target] : rels) {
    // The EXTERNAL: marker forces TargetMode="External" on a target of any form and is cut off
    // before writing: "EXTERNAL:book2.xlsx" becomes the target "book2.xlsx". The http: and file:
    // prefixes belong to the target and stay.
    bool external = target.starts_with("http:") || target.starts_with("file:") || target.starts_with("EXTERNAL:");
    std::string t = target.starts_with("EXTERNAL:") ? target.substr(9) : target;
    s += "<Relationship Id=\"" + id + "\" Type=\"" + RelType(kind) + "\" Target=\"" + t + "\"" +
         (external ? " TargetMode=\"External\"" : "") + "/>";
  }
  return s + "</Relationships>";
}

// Puts _rels/ in front of the last path segment: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels". An empty owner gives "_rels/.rels", the relationships of the
// package itself.
std::string RelsPartOf(const std::string& owner) {
  size_t slash = owner.rfind('/');
  if (slash == std::string::npos) return "_rels/" + owner + ".rels";
  return owner.substr(0, slash + 1) + "_rels/" + owner.substr(slash + 1) + ".rels";
}

// A zip entry: data, then `times` copies of piece, then tail.
struct ZipEntry {
  // With the default count of 0 the writer takes only data, so piece and tail have an effect only
  // when times is above 0.
  ZipEntry(std::string n, std::string d, std::string p = {}, std::string t = {}, uint64_t k = 0)
      : name(std::move(n)), data(std::move(d)), piece(std::move(p)), tail(std::move(t)), times(k) {}
  std::string name, data;
  std::string piece, tail;
  uint64_t times = 0;
  uint64_t size() const { return data.size() + piece.size() * times + tail.size(); }
};

// Reads a ZipEntry's bytes as libzip asks for them, without making them.
struct RepeatedSource {
  // Borrowed: the entry must stay alive and unmoved until zip_close has read it.
  const ZipEntry* entry;
  uint64_t pos = 0;
  zip_error_t error;

  // Fills out across the borders between data, copies and tail, and returns fewer than n bytes
  // only at the end of the entry; 0 tells libzip that nothing is left. With 10 bytes of data and 3
  // copies of a 4-byte piece, pos 15 is offset 5 in the copies, so byte 1 of the second copy, and
  // at most 3 bytes are taken in that round.
  size_t Read(char* out, size_t n) {
    const ZipEntry& e = *entry;
    size_t done = 0;
    while (done < n && pos < e.size()) {
      const uint64_t middle = e.piece.size() * e.times;
      std::string_view from;
      uint64_t at = pos;
      if (at < e.data.size()) {
        from = e.data;
      } else if ((at -= e.data.size()) < middle) {
        from = e.piece;
        at %= e.piece.size();
      } else {
        from = e.tail;
        at -= middle;
      }
      const size_t k = std::min<size_t>(n - done, from.size() - at);
      std::memcpy(out + done, from.data() + at, k);
      done += k;
      pos += k;
    }
    return done;
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* s = static_cast<RepeatedSource*>(self);
    switch (cmd) {
      // Rewinds, so that a source opened again delivers the entry from its first byte.
      case ZIP_SOURCE_OPEN: s->pos = 0; return 0;
      case ZIP_SOURCE_READ: return zip_int64_t(s->Read(static_cast<char*>(data), size_t(length)));
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = s->entry->size();
        // libzip trusts only the fields flagged in valid, so the size would be ignored without
        // this bit.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
      // The source owns this object, and this command is where it is destroyed; s must not be
      // touched afterwards.
      case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

std::string BuildZipOf(const std::vector<ZipEntry>& entries) {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, and the counter keeps calls within one
  // process apart.
  std::string path = TempDir() + "/qg_pkg_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const ZipEntry& entry : entries) {
    const std::string& name = entry.name;
    zip_source_t* src = nullptr;
    if (entry.times == 0) {
      // The final 0 leaves ownership of the buffer with the entry; libzip reads it later, during
      // zip_close, so entries must outlive that call.
      src = zip_source_buffer(z, entry.data.data(), entry.data.size(), 0);
    } else {
      auto* r = new RepeatedSource{&entry, 0, {}};
      zip_error_init(&r->error);
      src = zip_source_function(z, &RepeatedSource::Callback, r);
      // No source was created to take ownership of r, so the free command is run by hand to
      // release it.
      if (!src) RepeatedSource::Callback(r, nullptr, 0, ZIP_SOURCE_FREE);
    }
    // Overwriting means the archive holds each name once, with the last content given. A package
    // with a doubled name therefore has to be made by editing the finished bytes, as the odd
    // workbook tests do.
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      // A successful add hands the source to the archive; after a failed one it still belongs to
      // this function.
      if (src) zip_source_free(src);
      zip_discard(z);
      throw std::runtime_error("zip_file_add failed for " + name);
    }
  }
  // The entries are read and compressed here, so an error from a source also surfaces here and not
  // at the add.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(path.c_str());
  return ss.str();
}

}  // namespace

std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> all;
  for (const auto& [name, data] : entries) all.push_back({name, data});
  return BuildZipOf(all);
}

// Lays out a 512-byte header, one allocation-table sector (sector 0) and the directory from sector
// 1 on; the streams have names but no content. The single table has 128 slots, one taken by
// itself, which leaves room for 127 directory sectors, or 507 stream names beside the root. A name
// may have at most 31 characters, since its field is 64 bytes including the terminator.
std::string BuildCompoundFile(const std::vector<std::string>& streamNames) {
  constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
  const auto put16 = [](std::string& b, size_t at, uint32_t v) {
    b[at] = char(v), b[at + 1] = char(v >> 8);
  };
  const auto put32 = [&](std::string& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF), put16(b, at + 2, v >> 16);
  };
  // Directory entries are 128 bytes, four to a sector, rounded up: five streams and the root make
  // 6 entries, so (6 + 3) / 4 = 2 sectors and a file of 4 * 512 = 2048 bytes.
  const size_t entries = 1 + streamNames.size(), dirSectors = (entries + 3) / 4;
  std::string file((1 + 1 + dirSectors) * 512, '\0');
  file.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  put16(file, 0x18, 0x3E), put16(file, 0x1A, 3), put16(file, 0x1C, 0xFFFE);
  // The shift 9 stands for 1 << 9 = 512, the sector size that the offsets below are built on; the
  // two must change together.
  put16(file, 0x1E, 9), put16(file, 0x20, 6);  // sector and mini-sector shifts
  put32(file, 0x2C, 1);                        // allocation-table sectors
  put32(file, 0x30, 1);                        // the directory starts in sector 1
  put32(file, 0x38, 4096), put32(file, 0x3C, kEnd), put32(file, 0x44, kEnd);
  // The header's list of allocation-table sectors: slot 0 names sector 0, the others are free. Its
  // 109 slots end exactly at byte 512, where sector 0 begins.
  for (size_t i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, i == 0 ? 0 : kFree);
  // Sector 0, the allocation table: itself, then the directory's chain.
  for (size_t i = 0; i < 128; ++i) {
    uint32_t next = kFree;
    if (i == 0) next = kFatSector;
    else if (i <= dirSectors) next = i == dirSectors ? kEnd : uint32_t(i + 1);
    put32(file, 512 + 4 * i, next);
  }
  for (size_t k = 0; k < entries; ++k) {
    const size_t at = 1024 + 128 * k;
    const std::string name = k == 0 ? "Root Entry" : streamNames[k - 1];
    // Widens each byte to a UTF-16 unit. The cast to uint8_t stops bytes above 0x7F from being
    // sign-extended, and the terminator is already there from the zero fill.
    for (size_t i = 0; i < name.size(); ++i) put16(file, at + 2 * i, uint8_t(name[i]));
    // The length is in bytes and counts the terminator: "Book" gives 2 * (4 + 1) = 10.
    put16(file, at + 0x40, uint32_t(2 * (name.size() + 1)));
    file[at + 0x42] = char(k == 0 ? 5 : 2);  // root storage, stream
    file[at + 0x43] = 1;                     // black
    put32(file, at + 0x44, kFree);           // left sibling
    // The streams hang in one chain in the order given: the root's child is entry 1, entry 1
    // points right to 2, and so on; the last has no sibling. A reader that follows the links meets
    // the same streams as one that scans the sectors.
    put32(file, at + 0x48, k + 1 < entries && k > 0 ? uint32_t(k + 1) : kFree);  // right sibling
    put32(file, at + 0x4C, k == 0 && entries > 1 ? 1 : kFree);                  // child
    put32(file, at + 0x74, kEnd);            // no data
  }
  // Zero is a valid entry number, so the links of the padding entries have to be set to free
  // explicitly.
  for (size_t k = entries; k < 4 * dirSectors; ++k) {  // unused entries
    const size_t at = 1024 + 128 * k;
    put32(file, at + 0x44, kFree), put32(file, at + 0x48, kFree), put32(file, at + 0x4C, kFree);
  }
  return file;
}

// The name on disk gets the process id in front, so tests that expect it in a message take it from
// the returned path. A second call with the same fileName in one process overwrites the first
// file; the caller removes it.
std::string WriteTempFile(const std::string& fileName, const std::string& bytes) {
  std::string path = TempDir() + "/" + std::to_string(getpid()) + "_" + fileName;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

// The body is everything between the worksheet tags, so it brings its own sheetData element. The
// position of the call fixes the part name and relationship id: the second sheet is sheet2.xml and
// rId2.
PackageBuilder& PackageBuilder::Sheet(const std::string& name, const std::string& body,
                                      std::vector<std::tuple<std::string, std::string, std::string>> rels,
                                      const std::string& state) {
  sheets_.push_back({name, body, state, std::move(rels), {}, 0});
  return *this;
}
// The row is stored once with its count, so a huge sheet costs little memory until it is
// compressed. Build supplies the sheetData element around the rows, unlike for Sheet.
PackageBuilder& PackageBuilder::RepeatedRowsSheet(const std::string& name, const std::string& row, uint64_t times) {
  sheets_.push_back({name, "", "", {}, row, times});
  return *this;
}
PackageBuilder& PackageBuilder::Styles(const std::string& xml) { styles_ = xml; return *this; }
PackageBuilder& PackageBuilder::SharedStrings(const std::string& xml) { sst_ = xml; return *this; }
PackageBuilder& PackageBuilder::Theme(const std::string& xml) { theme_ = xml; return *this; }
PackageBuilder& PackageBuilder::WorkbookExtra(const std::string& xml) { wbExtra_ = xml; return *this; }
PackageBuilder& PackageBuilder::BookViews(const std::string& xml) { bookViews_ = xml; return *this; }
PackageBuilder& PackageBuilder::WorkbookPr(const std::string& xml) { wbPr_ = xml; return *this; }
PackageBuilder& PackageBuilder::Part(const std::string& name, const std::string& data) {
  parts_.emplace_back(name, data);
  return *this;
}
// A second call for the same owner replaces its list. The list also replaces the generated one for
// that owner, so giving relationships for xl/workbook.xml means listing the sheets again.
PackageBuilder& PackageBuilder::Rels(const std::string& owner,
                                     std::vector<std::tuple<std::string, std::string, std::string>> rels) {
  rels_[owner] = std::move(rels);
  return *this;
}
// The name must match the entry exactly. References to the part stay: leaving out a worksheet
// keeps its workbook entry, relationship and content type, which yields a package that points at a
// missing part.
PackageBuilder& PackageBuilder::Omit(const std::string& name) {
  omit_.push_back(name);
  return *this;
}

std::string PackageBuilder::Build() const {
  std::vector<ZipEntry> e;
  std::string ct = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                   "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                   "<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>"
                   "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                   "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.activeX\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  for (size_t i = 0; i < sheets_.size(); ++i)
    ct += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
          ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  ct += "</Types>";
  e.push_back({"[Content_Types].xml", ct});
  e.push_back({"_rels/.rels", RelsXml({{"rId1", "officeDocument", "xl/workbook.xml"}})});

  std::string wb = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook ") + kMainNs + ">" +
                   wbPr_ + (bookViews_.empty() ? "" : "<bookViews>" + bookViews_ + "</bookViews>") + "<sheets>";
  std::vector<std::tuple<std::string, std::string, std::string>> wbRels;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    std::string id = "rId" + std::to_string(i + 1);
    wb += "<sheet name=\"" + sheets_[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"" +
          (sheets_[i].state.empty() ? "" : " state=\"" + sheets_[i].state + "\"") + "/>";
    wbRels.emplace_back(id, "worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml");
  }
  wb += "</sheets>" + wbExtra_ + "</workbook>";
  // Letter suffixes keep these ids clear of the numbered sheet ids. An empty string counts as not
  // given, so neither the part nor its relationship is written.
  if (!styles_.empty()) wbRels.emplace_back("rIdS", "styles", "styles.xml");
  if (!sst_.empty()) wbRels.emplace_back("rIdT", "sharedStrings", "sharedStrings.xml");
  if (!theme_.empty()) wbRels.emplace_back("rIdH", "theme", "theme/theme1.xml");
  e.push_back({"xl/workbook.xml", wb});
  e.push_back({"xl/_rels/workbook.xml.rels", RelsXml(wbRels)});
  if (!styles_.empty()) e.push_back({"xl/styles.xml", styles_});
  if (!sst_.empty()) e.push_back({"xl/sharedStrings.xml", sst_});
  if (!theme_.empty()) e.push_back({"xl/theme/theme1.xml", theme_});
  for (size_t i = 0; i < sheets_.size(); ++i) {
    std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet ") +
                             kMainNs + ">";
    if (sheets_[i].times)
      e.push_back({part, head + "<sheetData>", sheets_[i].repeatedRow, "</sheetData></worksheet>", sheets_[i].times});
    else
      e.push_back({part, head + sheets_[i].body + "</worksheet>"});
    if (!sheets_[i].rels.empty()) e.push_back({RelsPartOf(part), RelsXml(sheets_[i].rels)});
  }
  // Omit drops generated parts only; parts given with Part and Rels are always written.
  std::vector<ZipEntry> kept;
  for (auto& p : e)
    if (std::find(omit_.begin(), omit_.end(), p.name) == omit_.end()) kept.push_back(std::move(p));
  // Coming after the generated entries, these win when names collide, and the relationship lists
  // below win over both.
  for (const auto& [name, data] : parts_) kept.push_back({name, data});
  for (const auto& [owner, rels] : rels_) kept.push_back({RelsPartOf(owner), RelsXml(rels)});
  return BuildZipOf(kept);
}

}  // namespace qg::xlsx::testing
