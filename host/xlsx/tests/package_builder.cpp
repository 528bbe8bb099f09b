/*
 * Turns a few calls on a builder into the bytes of an xlsx file. The setters only store what they
 * are given; Build() generates the content types, the relationships, the workbook and the sheets
 * from it, drops the omitted names, adds the hand-written parts and passes the list to BuildZip.
 * Sheets take their file number, sheetId and relationship id from the order of the Sheet calls.
 * Text is put into the XML without escaping, so callers pass names, targets and bodies that are
 * already valid XML.
 */
#include "host/xlsx/tests/package_builder.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace qg::xlsx::testing {

namespace {

// The result has no slash added at its end; the callers put one before the file name.
std::string TempDir() {
  const char* t = std::getenv("TEST_TMPDIR");
  if (!t) t = std::getenv("TMPDIR");
  return t ? t : "/tmp";
}

// Makes a full relationship type from a short one: "worksheet" gets the officeDocument base in
// front and "activeXControlBinary" the Microsoft one. A kind that begins with "http" is taken as
// complete.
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
    // Targets with these prefixes are marked external. "https:" is not among them, so such a
    // target needs `EXTERNAL:` in front.
    bool external = target.starts_with("http:") || target.starts_with("file:") || target.starts_with("EXTERNAL:");
    std::string t = target.starts_with("EXTERNAL:") ? target.substr(9) : target;
    s += "<Relationship Id=\"" + id + "\" Type=\"" + RelType(kind) + "\" Target=\"" + t + "\"" +
         (external ? " TargetMode=\"External\"" : "") + "/>";
  }
  return s + "</Relationships>";
}

// Puts `_rels/` between the folder and the file name: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and "a.xml" at the root gives "_rels/a.xml.rels".
std::string RelsPartOf(const std::string& owner) {
  size_t slash = owner.rfind('/');
  if (slash == std::string::npos) return "_rels/" + owner + ".rels";
  return owner.substr(0, slash + 1) + "_rels/" + owner.substr(slash + 1) + ".rels";
}

}  // namespace

std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  static std::atomic<int> counter{0};
  // The process id separates test processes that share the folder, and the atomic counter
  // separates calls within one process.
  std::string path = TempDir() + "/qg_pkg_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    // The 0 tells libzip not to free the buffer. It does not copy it either, so `entries` must
    // stay alive and unchanged until zip_close has read the data.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    // With ZIP_FL_OVERWRITE a later entry replaces an earlier one of the same name. After a
    // successful add the archive owns the source; after a failed one it is still ours and has to
    // be freed.
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      if (src) zip_source_free(src);
      zip_discard(z);
      throw std::runtime_error("zip_file_add failed for " + name);
    }
  }
  // The compressing and writing happen in this call, so the file can be read back only after it.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(path.c_str());
  return ss.str();
}

std::string WriteTempFile(const std::string& fileName, const std::string& bytes) {
  // Two calls with the same name in one process share a path, and the second replaces the content.
  // The stream is closed on return, so the caller can open the file at once and has to delete it
  // when done.
  std::string path = TempDir() + "/" + std::to_string(getpid()) + "_" + fileName;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

PackageBuilder& PackageBuilder::Sheet(const std::string& name, const std::string& body,
                                      std::vector<std::tuple<std::string, std::string, std::string>> rels,
                                      const std::string& state) {
  sheets_.push_back({name, body, state, std::move(rels)});
  return *this;
}
// These setters replace the earlier text instead of adding to it. For styles, shared strings and
// theme, empty text means that neither the part nor its relationship is generated.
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
// A second call for the same owner replaces the first list. The owner does not have to be a part
// of the package.
PackageBuilder& PackageBuilder::Rels(const std::string& owner,
                                     std::vector<std::tuple<std::string, std::string, std::string>> rels) {
  rels_[owner] = std::move(rels);
  return *this;
}
// The name must match a generated part exactly; one that matches nothing has no effect.
PackageBuilder& PackageBuilder::Omit(const std::string& name) {
  omit_.push_back(name);
  return *this;
}

std::string PackageBuilder::Build() const {
  std::vector<std::pair<std::string, std::string>> e;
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
  // Only the workbook and the sheets get a type of their own. Styles, shared strings and theme
  // fall under the default for "xml", so it is their relationships that say what they are.
  for (size_t i = 0; i < sheets_.size(); ++i)
    ct += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
          ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  ct += "</Types>";
  e.emplace_back("[Content_Types].xml", ct);
  e.emplace_back("_rels/.rels", RelsXml({{"rId1", "officeDocument", "xl/workbook.xml"}}));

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
  // The letter after "rId" keeps these ids apart from the numbered ones of the sheets.
  if (!styles_.empty()) wbRels.emplace_back("rIdS", "styles", "styles.xml");
  if (!sst_.empty()) wbRels.emplace_back("rIdT", "sharedStrings", "sharedStrings.xml");
  if (!theme_.empty()) wbRels.emplace_back("rIdH", "theme", "theme/theme1.xml");
  e.emplace_back("xl/workbook.xml", wb);
  e.emplace_back("xl/_rels/workbook.xml.rels", RelsXml(wbRels));
  if (!styles_.empty()) e.emplace_back("xl/styles.xml", styles_);
  if (!sst_.empty()) e.emplace_back("xl/sharedStrings.xml", sst_);
  if (!theme_.empty()) e.emplace_back("xl/theme/theme1.xml", theme_);
  for (size_t i = 0; i < sheets_.size(); ++i) {
    std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    e.emplace_back(part, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet ") +
                             kMainNs + ">" + sheets_[i].body + "</worksheet>");
    if (!sheets_[i].rels.empty()) e.emplace_back(RelsPartOf(part), RelsXml(sheets_[i].rels));
  }
  // Omit drops generated parts only; parts given with Part and Rels are always written.
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& p : e)
    if (std::find(omit_.begin(), omit_.end(), p.first) == omit_.end()) kept.push_back(std::move(p));
  for (const auto& p : parts_) kept.push_back(p);
  // Written last, so a list given with Rels replaces the generated relationships of the same
  // owner, thanks to the overwriting in BuildZip.
  for (const auto& [owner, rels] : rels_) kept.emplace_back(RelsPartOf(owner), RelsXml(rels));
  return BuildZip(kept);
}

}  // namespace qg::xlsx::testing
