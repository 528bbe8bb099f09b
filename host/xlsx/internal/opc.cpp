#include "host/xlsx/internal/opc.h"

#include "host/xlsx/internal/error.h"
#include "host/xlsx/internal/xml_reader.h"

namespace qg::xlsx::detail {

const Relationship* Relationships::ById(std::string_view id) const {
  for (const auto& r : items)
    if (r.id == id) return &r;
  return nullptr;
}

bool IsKind(std::string_view type, std::string_view kind) {
  return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

const Relationship* Relationships::FirstOfKind(std::string_view kind) const {
  for (const auto& r : items)
    if (IsKind(r.type, kind)) return &r;
  return nullptr;
}

namespace {

std::string PercentDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += char(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::string RelsPartOf(const std::string& source) {
  if (source.empty() || source == "/") return "/_rels/.rels";
  size_t slash = source.rfind('/');
  return source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
}

std::string ResolveTarget(const std::string& sourcePart, std::string_view target,
                          const std::string& relsPart) {
  std::string t = PercentDecode(target);
  if (t.empty()) throw LoadError(Shown(relsPart), "a relationship has an empty target");
  for (char& c : t)
    if (c == '\\') c = '/';
  size_t q = t.find_first_of("?#");
  if (q != std::string::npos) t.resize(q);
  std::vector<std::string> segs;
  if (t.front() != '/') {
    // Relative to the source part's folder.
    size_t slash = sourcePart.rfind('/');
    std::string dir = slash == std::string::npos ? "" : sourcePart.substr(0, slash);
    size_t i = 0;
    while (i < dir.size()) {
      size_t j = dir.find('/', i);
      if (j == std::string::npos) j = dir.size();
      if (j > i) segs.push_back(dir.substr(i, j - i));
      i = j + 1;
    }
  }
  size_t i = 0;
  while (i <= t.size()) {
    size_t j = t.find('/', i);
    if (j == std::string::npos) j = t.size();
    std::string seg = t.substr(i, j - i);
    if (seg == "..") {
      if (segs.empty())
        throw LoadError(Shown(relsPart), "relationship target '" + std::string(target) +
                                             "' points outside the package (refused)");
      segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      if (seg.find('\0') != std::string::npos)
        throw LoadError(Shown(relsPart), "relationship target with a NUL character (refused)");
      segs.push_back(seg);
    }
    i = j + 1;
  }
  if (segs.empty()) throw LoadError(Shown(relsPart), "relationship target '" + std::string(target) + "' names no part");
  std::string out;
  for (const auto& s : segs) out += "/" + s;
  return out;
}

Relationships ReadRelationships(ZipPackage& zip, const std::string& sourcePart) {
  Relationships rels;
  std::string relsPart = RelsPartOf(sourcePart);
  if (!zip.Has(relsPart)) return rels;
  auto stream = zip.Open(relsPart);
  ZipStream* s = stream.get();
  XmlReader r([s](char* b, size_t n) { return s->Read(b, n); }, Shown(relsPart), zip.limits());
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) break;
    if (e != XmlReader::Event::Start || r.name() != "Relationship") continue;
    Relationship rel;
    rel.id = r.Attr("Id");
    rel.type = r.Attr("Type");
    std::string_view mode = r.Attr("TargetMode");
    std::string_view target = r.Attr("Target");
    rel.external = mode == "External";
    if (!rel.external) {
      // A target with a scheme is external whatever the mode says; it is never followed.
      size_t colon = target.find(':');
      size_t slash = target.find('/');
      if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) rel.external = true;
    }
    if (!rel.external) rel.target = ResolveTarget(sourcePart.empty() ? "/" : sourcePart, target, relsPart);
    rels.items.push_back(std::move(rel));
  }
  return rels;
}

void ContentTypes::Read(ZipPackage& zip) {
  const std::string part = "/[Content_Types].xml";
  if (!zip.Has(part)) throw LoadError("[Content_Types].xml", "the part is missing: not an xlsx package");
  auto stream = zip.Open(part);
  ZipStream* s = stream.get();
  XmlReader r([s](char* b, size_t n) { return s->Read(b, n); }, "[Content_Types].xml", zip.limits());
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) break;
    if (e != XmlReader::Event::Start) continue;
    if (r.name() == "Default") {
      defaults_[AsciiLower(r.Attr("Extension"))] = std::string(r.Attr("ContentType"));
    } else if (r.name() == "Override") {
      std::string name(r.Attr("PartName"));
      if (!name.starts_with("/")) name = "/" + name;
      overrides_[AsciiLower(name)] = std::string(r.Attr("ContentType"));
    }
  }
}

std::string ContentTypes::TypeOf(std::string_view partName) const {
  auto it = overrides_.find(AsciiLower(partName));
  if (it != overrides_.end()) return it->second;
  size_t dot = partName.rfind('.');
  size_t slash = partName.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto d = defaults_.find(AsciiLower(partName.substr(dot + 1)));
    if (d != defaults_.end()) return d->second;
  }
  return {};
}

}  // namespace qg::xlsx::detail
