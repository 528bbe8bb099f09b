#include "host/xlsx/internal/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/utf.h"
#include "host/xlsx/internal/error.h"

namespace qg::xlsx::detail {

namespace {

struct NsUri {
  std::string_view uri;
  Ns ns;
};
constexpr NsUri kNamespaces[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Main},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Main},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::Rel},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::Rel},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::PkgRel},
    {"http://schemas.openxmlformats.org/package/2006/content-types", Ns::ContentTypes},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::A},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::A},
    {"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing", Ns::Xdr},
    {"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing", Ns::Xdr},
    {"http://schemas.openxmlformats.org/drawingml/2006/chart", Ns::C},
    {"http://purl.oclc.org/ooxml/drawingml/chart", Ns::C},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::Mc},
    {"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main", Ns::X14},
    {"http://schemas.microsoft.com/office/excel/2006/main", Ns::Xm},
    {"http://schemas.microsoft.com/office/drawing/2010/main", Ns::A14},
    {"urn:schemas-microsoft-com:vml", Ns::V},
    {"urn:schemas-microsoft-com:office:office", Ns::O},
    {"urn:schemas-microsoft-com:office:excel", Ns::X},
    {"http://schemas.microsoft.com/office/2006/activeX", Ns::Ax},
    {"http://schemas.microsoft.com/office/drawing/2016/SVG/main", Ns::Asvg},
};

Ns NsOfUri(std::string_view uri) {
  for (const auto& n : kNamespaces)
    if (n.uri == uri) return n.ns;
  return Ns::Other;
}

// Character classes by table: the parser looks at every byte of a tag.
enum : uint8_t { kSpace = 1, kNameStop = 2, kTagStop = 4, kNeedsDecoding = 8, kTextDecoding = 16 };
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  for (char c : {' ', '\t', '\n', '\r'}) t[uint8_t(c)] |= kSpace | kNameStop;
  for (char c : {'>', '/', '=', '<', '"', '\''}) t[uint8_t(c)] |= kNameStop;
  for (char c : {'>', '<', '"', '\''}) t[uint8_t(c)] |= kTagStop;
  for (char c : {'&', '\r', '\n', '\t'}) t[uint8_t(c)] |= kNeedsDecoding;
  for (char c : {'&', '\r'}) t[uint8_t(c)] |= kTextDecoding;
  return t;
}();
inline bool IsSpace(char c) { return kClass[uint8_t(c)] & kSpace; }
inline bool IsNameChar(char c) { return !(kClass[uint8_t(c)] & kNameStop); }
inline bool NeedsDecoding(std::string_view v) {
  for (char c : v)
    if (kClass[uint8_t(c)] & kNeedsDecoding) return true;
  return false;
}
inline bool NeedsTextDecoding(std::string_view v) {
  for (char c : v)
    if (kClass[uint8_t(c)] & kTextDecoding) return true;
  return false;
}

constexpr size_t kChunk = 64 * 1024;

}  // namespace

const char* CanonicalPrefix(Ns ns) {
  switch (ns) {
    case Ns::None:
    case Ns::Main:
    case Ns::PkgRel:
    case Ns::ContentTypes: return "";
    case Ns::Rel: return "r";
    case Ns::A: return "a";
    case Ns::Xdr: return "xdr";
    case Ns::C: return "c";
    case Ns::Mc: return "mc";
    case Ns::X14: return "x14";
    case Ns::Xm: return "xm";
    case Ns::A14: return "a14";
    case Ns::V: return "v";
    case Ns::O: return "o";
    case Ns::X: return "x";
    case Ns::Ax: return "ax";
    case Ns::Asvg: return "asvg";
    case Ns::Other: return "_";
  }
  return "_";
}

XmlReader::XmlReader(Source source, std::string part, const LoadLimits& limits, bool lenient)
    : source_(std::move(source)), part_(std::move(part)), limits_(limits), lenient_(lenient) {
  Fill();
  if (buf_.size() >= 2 && ((uint8_t(buf_[0]) == 0xFF && uint8_t(buf_[1]) == 0xFE) ||
                           (uint8_t(buf_[0]) == 0xFE && uint8_t(buf_[1]) == 0xFF)))
    Fail("UTF-16 encoded XML is not supported");
  if (buf_.size() >= 3 && uint8_t(buf_[0]) == 0xEF && uint8_t(buf_[1]) == 0xBB && uint8_t(buf_[2]) == 0xBF)
    pos_ = 3;
}

bool XmlReader::Fill() {
  if (eof_) return false;
  size_t old = buf_.size();
  buf_.resize(old + kChunk);
  size_t got = source_(buf_.data() + old, kChunk);
  buf_.resize(old + got);
  if (got == 0) eof_ = true;
  return got > 0;
}

bool XmlReader::EnsureMore(size_t index) {
  while (index >= buf_.size())
    if (!Fill()) return false;
  return true;
}

size_t XmlReader::FindFrom(size_t from, char c) {
  for (;;) {
    if (from < buf_.size()) {
      const void* p = std::memchr(buf_.data() + from, c, buf_.size() - from);
      if (p) return size_t(static_cast<const char*>(p) - buf_.data());
      from = buf_.size();
    }
    if (from - pos_ > limits_.maxTextBytes + limits_.maxTagBytes) Fail("a text or tag is longer than the limit");
    if (!Fill()) return std::string::npos;
  }
}

size_t XmlReader::FindSeq(size_t from, std::string_view seq) {
  for (;;) {
    size_t i = buf_.find(seq, from);
    if (i != std::string::npos) return i;
    if (buf_.size() - pos_ > limits_.maxTextBytes + limits_.maxTagBytes)
      Fail("a comment or section is longer than the limit");
    from = buf_.size() >= seq.size() ? buf_.size() - seq.size() + 1 : 0;
    if (!Fill()) return std::string::npos;
  }
}

int XmlReader::LineAt(size_t index) const {
  index = std::min(index, buf_.size());
  return linesDropped_ + 1 + int(std::count(buf_.begin(), buf_.begin() + long(index), '\n'));
}

void XmlReader::Fail(const std::string& what) const {
  throw LoadError(part_, "line " + std::to_string(LineAt(pos_)) + ": " + what);
}

Ns XmlReader::Resolve(std::string_view prefix, bool isAttribute) const {
  if (prefix.empty() && isAttribute) return Ns::None;
  // Most names of a part share one prefix: the last answer holds while the declarations stay.
  if (resolved_.version == nsVersion_ && resolved_.prefix == prefix) return resolved_.ns;
  Ns ns;
  if (prefix == "xml") {
    ns = Ns::Other;
  } else {
    ns = prefix.empty() ? Ns::None : Ns::Other;
    for (auto it = nsDecls_.rbegin(); it != nsDecls_.rend(); ++it)
      if (it->prefix == prefix) {
        ns = it->ns;
        break;
      }
  }
  resolved_.version = nsVersion_;
  resolved_.prefix.assign(prefix);
  resolved_.ns = ns;
  return ns;
}

void XmlReader::Decode(std::string_view raw, bool attribute, std::string& out) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '&') {
      // Entities are short: look for the ';' in the next few characters only.
      size_t semi = raw.substr(i + 1, 12).find(';');
      if (semi != std::string_view::npos) semi += i + 1;
      if (semi == std::string_view::npos) {
        if (lenient_) {
          out += c;
          continue;
        }
        Fail("an '&' does not start an entity");
      }
      std::string_view ent = raw.substr(i + 1, semi - i - 1);
      if (ent == "lt") out += '<';
      else if (ent == "gt") out += '>';
      else if (ent == "amp") out += '&';
      else if (ent == "quot") out += '"';
      else if (ent == "apos") out += '\'';
      else if (!ent.empty() && ent[0] == '#') {
        uint32_t cp = 0;
        bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
        size_t k = hex ? 2 : 1;
        bool okDigits = k < ent.size();
        for (; k < ent.size(); ++k) {
          char d = ent[k];
          uint32_t v;
          if (d >= '0' && d <= '9') v = uint32_t(d - '0');
          else if (hex && d >= 'a' && d <= 'f') v = uint32_t(d - 'a' + 10);
          else if (hex && d >= 'A' && d <= 'F') v = uint32_t(d - 'A' + 10);
          else { okDigits = false; break; }
          cp = cp * (hex ? 16 : 10) + v;
          if (cp > 0x10FFFF) { okDigits = false; break; }
        }
        if (!okDigits) Fail("a malformed character reference '&" + std::string(ent) + ";'");
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        AppendUtf8(out, char32_t(cp));
      } else {
        if (lenient_) {
          out.append(raw.substr(i, semi - i + 1));
          i = semi;
          continue;
        }
        Fail("undefined entity '&" + std::string(ent) + ";'");
      }
      i = semi;
    } else if (c == '\r') {
      if (i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      out += attribute ? ' ' : '\n';
    } else if (attribute && (c == '\n' || c == '\t')) {
      out += ' ';
    } else {
      out += c;
    }
    if (out.size() > limits_.maxTextBytes) Fail("a text is longer than the limit");
  }
}

XmlReader::Event XmlReader::Next() {
  for (;;) {
    // Compact the buffer between events (views of the previous event die here).
    if (!pendingEnd_ && pendingPops_ == 0 && pos_ > kChunk && pos_ * 2 > buf_.size()) {
      linesDropped_ += int(std::count(buf_.begin(), buf_.begin() + long(pos_), '\n'));
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    bool hiddenEnd = false;
    Event e;
    if (pendingEnd_ || pendingPops_) {
      // A self-closing tag's End, or (lenient) an element closed by an ancestor's end tag.
      hiddenEnd = stack_.back().hidden;
      if (pendingEnd_) {
        pendingEnd_ = false;
      } else {
        --pendingPops_;
        if (pendingPops_ == 0 && pendingPopMatch_) {
          // The matching element itself closes with the end tag already consumed.
          pendingPopMatch_ = false;
        }
      }
      std::string& q = stack_.back().qname;
      size_t colon = q.find(':');
      localStore_.assign(colon == std::string::npos ? q : q.substr(colon + 1));
      ns_ = Resolve(colon == std::string::npos ? std::string_view() : std::string_view(q).substr(0, colon), false);
      local_ = localStore_;
      Pop();
      e = Event::End;
    } else {
      if (!EnsureAt(pos_)) {
        if (!stack_.empty()) {
          if (!lenient_) Fail("unexpected end of the part: <" + stack_.back().qname + "> is not closed");
          pendingPops_ = 1;
          continue;
        }
        return Event::Eof;
      }
      e = buf_[pos_] == '<' ? ParseMarkup() : ParseText();
      if (e == Event::Eof) continue;  // markup that reports nothing (comment, PI, stray end)
      if (e == Event::End) hiddenEnd = lastPoppedHidden_;
    }
    if (e == Event::End) {
      if (hiddenEnd) continue;
      return e;
    }
    if (e == Event::Start && ns_ == Ns::Mc) {
      if (local_ == "AlternateContent") {
        stack_.back().hidden = true;
        ++hiddenOpen_;
        alt_.push_back({stack_.size(), false});
        continue;
      }
      bool inAlt = !alt_.empty() && alt_.back().depth + 1 == stack_.size();
      if (inAlt && (local_ == "Choice" || local_ == "Fallback")) {
        stack_.back().hidden = true;
        ++hiddenOpen_;
        bool take = false;
        if (!alt_.back().chosen) {
          if (local_ == "Fallback") {
            take = true;
          } else {
            take = true;
            std::string_view req = Attr("Requires");
            size_t i = 0;
            while (i < req.size()) {
              while (i < req.size() && req[i] == ' ') ++i;
              size_t j = i;
              while (j < req.size() && req[j] != ' ') ++j;
              if (j > i && Resolve(req.substr(i, j - i), false) == Ns::Other) take = false;
              i = j;
            }
          }
        }
        if (take) {
          alt_.back().chosen = true;
        } else {
          SkipHidden();
        }
        continue;
      }
    }
    return e;
  }
}

void XmlReader::Pop() {
  if (stack_.back().hidden) --hiddenOpen_;
  stack_.pop_back();
  while (!nsDecls_.empty() && nsDecls_.back().depth > stack_.size()) {
    nsDecls_.pop_back();
    ++nsVersion_;
  }
  while (!alt_.empty() && alt_.back().depth > stack_.size()) alt_.pop_back();
}

void XmlReader::SkipHidden() {
  // The element just started; consume it and its subtree without reporting anything.
  size_t d = stack_.size();
  if (pendingEnd_) {
    pendingEnd_ = false;
    Pop();
    return;
  }
  for (;;) {
    if (pendingEnd_) {
      pendingEnd_ = false;
      Pop();
      continue;
    }
    if (!EnsureAt(pos_)) Fail("unexpected end of the part inside <mc:AlternateContent>");
    Event e = buf_[pos_] == '<' ? ParseMarkup() : ParseText();
    if (e == Event::End && stack_.size() < d) return;
  }
}

XmlReader::Event XmlReader::ParseText() {
  size_t lt = FindFrom(pos_, '<');
  size_t end = lt == std::string::npos ? buf_.size() : lt;
  if (end - pos_ > limits_.maxTextBytes) Fail("a text is longer than the limit");
  std::string_view raw(buf_.data() + pos_, end - pos_);
  if (!NeedsTextDecoding(raw)) {
    text_ = raw;
  } else {
    textStore_.clear();
    Decode(raw, false, textStore_);
    text_ = textStore_;
  }
  pos_ = end;
  if (stack_.empty()) {
    for (char c : text_)
      if (!IsSpace(c)) {
        if (lenient_) return Event::Eof;
        Fail("text outside the root element");
      }
    return Event::Eof;  // whitespace around the root: nothing to report
  }
  return Event::Text;
}

XmlReader::Event XmlReader::ParseMarkup() {
  if (!EnsureAt(pos_ + 1)) Fail("unexpected end of the part after '<'");
  char c = buf_[pos_ + 1];
  if (c == '/') return ParseEndTag();
  if (c == '?') {
    size_t e = FindSeq(pos_ + 2, "?>");
    if (e == std::string::npos) Fail("unterminated processing instruction");
    pos_ = e + 2;
    return Event::Eof;
  }
  if (c == '!') {
    EnsureAt(pos_ + 9);
    std::string_view rest(buf_.data() + pos_, std::min<size_t>(9, buf_.size() - pos_));
    if (rest.starts_with("<!--")) {
      size_t e = FindSeq(pos_ + 4, "-->");
      if (e == std::string::npos) Fail("unterminated comment");
      pos_ = e + 3;
      return Event::Eof;
    }
    if (rest.starts_with("<![CDATA[")) {
      size_t e = FindSeq(pos_ + 9, "]]>");
      if (e == std::string::npos) Fail("unterminated CDATA section");
      if (e - pos_ - 9 > limits_.maxTextBytes) Fail("a text is longer than the limit");
      textStore_.assign(buf_.data() + pos_ + 9, e - pos_ - 9);
      text_ = textStore_;
      pos_ = e + 3;
      if (stack_.empty()) Fail("text outside the root element");
      return Event::Text;
    }
    if (rest.starts_with("<!DOCTYPE") || rest.starts_with("<!doctype"))
      Fail("the part declares a DTD, which workbooks never do (refused: entity expansion)");
    if (lenient_) {
      size_t e = FindFrom(pos_ + 2, '>');
      if (e == std::string::npos) Fail("unterminated declaration");
      pos_ = e + 1;
      return Event::Eof;
    }
    Fail("unexpected '<!'");
  }
  return ParseStartTag();
}

XmlReader::Event XmlReader::ParseStartTag() {
  // Find the tag's end, honouring quoted attribute values. The bytes up to maxTagBytes after
  // the '<' are looked at; the tag must end among them.
  size_t i = pos_ + 1;
  const size_t last = pos_ + limits_.maxTagBytes;
  char quote = 0;
  for (;;) {
    if (i >= buf_.size()) {
      if (!Fill()) Fail("unexpected end of the part inside a tag");
      continue;
    }
    const char* data = buf_.data();
    const char* p = data + i;
    const char* e = data + std::min(buf_.size(), last + 1);
    bool found = false;
    while (p < e) {
      if (quote) {
        while (p < e && *p != quote) ++p;
        if (p == e) break;
        quote = 0;
        ++p;
        continue;
      }
      while (p < e && !(kClass[uint8_t(*p)] & kTagStop)) ++p;
      if (p == e) break;
      char c = *p;
      if (c == '>') {
        found = true;
        break;
      }
      if (c == '"' || c == '\'') {
        quote = c;
      } else if (!lenient_) {  // '<'
        pos_ = size_t(p - data);
        Fail("'<' inside a tag");
      }
      ++p;
    }
    i = size_t(p - data);
    if (found) break;
    if (i > last) Fail("a tag is longer than the limit");
  }
  size_t end = i;  // at '>'
  bool selfClosing = end > pos_ + 1 && buf_[end - 1] == '/';
  size_t stop = selfClosing ? end - 1 : end;
  std::string_view tag(buf_.data() + pos_ + 1, stop - pos_ - 1);
  size_t k = 0;
  while (k < tag.size() && IsNameChar(tag[k])) ++k;
  std::string_view qname = tag.substr(0, k);
  if (qname.empty()) Fail("a tag without a name");
  if (stack_.size() >= limits_.maxXmlDepth)
    Fail("elements nested deeper than " + std::to_string(limits_.maxXmlDepth));

  // Attributes: raw name/value spans first.
  struct Raw {
    std::string_view name, value;
  };
  static thread_local std::vector<Raw> raws;
  raws.clear();
  while (k < tag.size()) {
    while (k < tag.size() && IsSpace(tag[k])) ++k;
    if (k >= tag.size()) break;
    size_t ns = k;
    while (k < tag.size() && IsNameChar(tag[k])) ++k;
    std::string_view an = tag.substr(ns, k - ns);
    while (k < tag.size() && IsSpace(tag[k])) ++k;
    if (an.empty() || k >= tag.size() || tag[k] != '=') {
      if (lenient_) {  // HTML-like attribute without value
        if (an.empty()) ++k;
        continue;
      }
      Fail("malformed attribute in <" + std::string(qname) + ">");
    }
    ++k;
    while (k < tag.size() && IsSpace(tag[k])) ++k;
    if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\'')) {
      if (lenient_) {
        size_t vs = k;
        while (k < tag.size() && !IsSpace(tag[k])) ++k;
        raws.push_back({an, tag.substr(vs, k - vs)});
        continue;
      }
      Fail("attribute value without quotes in <" + std::string(qname) + ">");
    }
    char q = tag[k++];
    size_t vs = k;
    while (k < tag.size() && tag[k] != q) ++k;
    if (k >= tag.size()) Fail("unterminated attribute value in <" + std::string(qname) + ">");
    raws.push_back({an, tag.substr(vs, k - vs)});
    ++k;
  }

  size_t depth = stack_.size() + 1;
  for (const Raw& r : raws) {
    if (r.name == "xmlns") nsDecls_.push_back({"", NsOfUri(r.value), depth});
    else if (r.name.starts_with("xmlns:")) nsDecls_.push_back({std::string(r.name.substr(6)), NsOfUri(r.value), depth});
    else continue;
    ++nsVersion_;
  }
  size_t colon = qname.find(':');
  ns_ = Resolve(colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon), false);
  local_ = colon == std::string_view::npos ? qname : qname.substr(colon + 1);

  attrs_.clear();
  attrStore_.clear();
  // Decoded values go to attrStore_; their views are fixed up once it stops growing.
  static thread_local std::vector<std::pair<size_t, size_t>> decoded;  // attr index -> offset
  decoded.clear();
  for (const Raw& r : raws) {
    if (r.name == "xmlns" || r.name.starts_with("xmlns:")) continue;
    size_t ac = r.name.find(':');
    Attribute a;
    a.ns = ac == std::string_view::npos ? Ns::None : Resolve(r.name.substr(0, ac), true);
    a.local = ac == std::string_view::npos ? r.name : r.name.substr(ac + 1);
    if (r.value.size() > limits_.maxTextBytes) Fail("an attribute value is longer than the limit");
    if (!NeedsDecoding(r.value)) {
      a.value = r.value;
    } else {
      size_t off = attrStore_.size();
      Decode(r.value, true, attrStore_);
      decoded.emplace_back(attrs_.size(), off);
      a.value = std::string_view(nullptr, attrStore_.size() - off);
    }
    attrs_.push_back(a);
  }
  for (auto [idx, off] : decoded) attrs_[idx].value = std::string_view(attrStore_.data() + off, attrs_[idx].value.size());

  stack_.push_back({std::string(qname), false});
  pos_ = end + 1;
  pendingEnd_ = selfClosing;
  return Event::Start;
}

XmlReader::Event XmlReader::ParseEndTag() {
  size_t gt = FindFrom(pos_ + 2, '>');
  if (gt == std::string::npos) Fail("unexpected end of the part inside an end tag");
  std::string_view raw(buf_.data() + pos_ + 2, gt - pos_ - 2);
  while (!raw.empty() && IsSpace(raw.back())) raw.remove_suffix(1);
  if (stack_.empty()) {
    if (lenient_) {
      pos_ = gt + 1;
      return Event::Eof;
    }
    Fail("end tag </" + std::string(raw) + "> without a start tag");
  }
  if (raw != stack_.back().qname) {
    if (!lenient_) Fail("expecting </" + stack_.back().qname + "> instead of </" + std::string(raw) + ">");
    // Close up to the matching ancestor, or drop a stray end tag.
    size_t match = stack_.size();
    for (size_t k = stack_.size(); k-- > 0;)
      if (stack_[k].qname == raw) {
        match = k;
        break;
      }
    pos_ = gt + 1;
    if (match == stack_.size()) return Event::Eof;
    pendingPops_ = stack_.size() - match;
    return Event::Eof;  // Next() reports the pops
  }
  size_t colon = raw.find(':');
  ns_ = Resolve(colon == std::string_view::npos ? std::string_view() : raw.substr(0, colon), false);
  local_ = colon == std::string_view::npos ? raw : raw.substr(colon + 1);
  lastPoppedHidden_ = stack_.back().hidden;
  Pop();
  pos_ = gt + 1;
  return Event::End;
}

std::string_view XmlReader::Attr(std::string_view local, Ns ns, bool* found) const {
  for (const Attribute& a : attrs_)
    if (a.local.size() == local.size() && a.ns == ns &&
        (local.empty() || (a.local[0] == local[0] && std::memcmp(a.local.data(), local.data(), local.size()) == 0))) {
      if (found) *found = true;
      return a.value;
    }
  if (found) *found = false;
  return {};
}

void XmlReader::Skip() {
  size_t d = depth();
  for (;;) {
    Event e = Next();
    if (e == Event::End && depth() < d) return;
    if (e == Event::Eof) Fail("unexpected end of the part");
  }
}

std::string XmlReader::ReadText() {
  std::string out;
  ReadTextInto(out);
  return out;
}

void XmlReader::ReadTextInto(std::string& out) {
  out.clear();
  size_t d = depth();
  for (;;) {
    Event e = Next();
    if (e == Event::Text) {
      out.append(text_);
      if (out.size() > limits_.maxTextBytes) Fail("a text is longer than the limit");
    } else if (e == Event::End && depth() < d) {
      return;
    } else if (e == Event::Eof) {
      Fail("unexpected end of the part");
    }
  }
}

namespace {

void AppendName(std::string& out, Ns ns, std::string_view local) {
  out.clear();
  const char* p = CanonicalPrefix(ns);
  if (*p) {
    out += p;
    out += ':';
  }
  out.append(local);
}

void BuildChildren(XmlReader& r, pugi::xml_node node, size_t depth) {
  std::string name;
  std::vector<pugi::xml_node> stack{node};
  for (;;) {
    XmlReader::Event e = r.Next();
    if (e == XmlReader::Event::Eof) {
      if (depth == 0) return;
      r.Fail("unexpected end of the part");
    }
    if (e == XmlReader::Event::Start) {
      AppendName(name, r.ns(), r.name());
      pugi::xml_node child = stack.back().append_child(name.c_str());
      for (const auto& a : r.attributes()) {
        AppendName(name, a.ns, a.local);
        if (child.attribute(name.c_str())) continue;  // duplicate attribute: first wins
        child.append_attribute(name.c_str()).set_value(std::string(a.value).c_str());
      }
      stack.push_back(child);
    } else if (e == XmlReader::Event::End) {
      stack.pop_back();
      if (r.depth() < depth || stack.empty()) return;
    } else {
      pugi::xml_node cur = stack.back();
      if (cur.type() == pugi::node_element)
        cur.append_child(pugi::node_pcdata).set_value(std::string(r.text()).c_str());
    }
  }
}

}  // namespace

pugi::xml_document ReadDocument(XmlReader& reader) {
  pugi::xml_document doc;
  BuildChildren(reader, doc, 0);
  if (!doc.first_child()) reader.Fail("the part has no root element");
  return doc;
}

void ReadSubtree(XmlReader& reader, pugi::xml_node parent) {
  std::string name;
  AppendName(name, reader.ns(), reader.name());
  pugi::xml_node child = parent.append_child(name.c_str());
  for (const auto& a : reader.attributes()) {
    AppendName(name, a.ns, a.local);
    if (child.attribute(name.c_str())) continue;
    child.append_attribute(name.c_str()).set_value(std::string(a.value).c_str());
  }
  size_t d = reader.depth();
  // Children until this element's End.
  std::vector<pugi::xml_node> stack{child};
  for (;;) {
    XmlReader::Event e = reader.Next();
    if (e == XmlReader::Event::Eof) reader.Fail("unexpected end of the part");
    if (e == XmlReader::Event::Start) {
      AppendName(name, reader.ns(), reader.name());
      pugi::xml_node c = stack.back().append_child(name.c_str());
      for (const auto& a : reader.attributes()) {
        AppendName(name, a.ns, a.local);
        if (c.attribute(name.c_str())) continue;
        c.append_attribute(name.c_str()).set_value(std::string(a.value).c_str());
      }
      stack.push_back(c);
    } else if (e == XmlReader::Event::End) {
      stack.pop_back();
      if (reader.depth() < d) return;
    } else {
      stack.back().append_child(pugi::node_pcdata).set_value(std::string(reader.text()).c_str());
    }
  }
}

}  // namespace qg::xlsx::detail
