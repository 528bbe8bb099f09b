// A small pull parser for the package's XML parts. It streams from a byte source (a zip entry),
// resolves namespaces to the handful the reader knows, makes markup-compatibility wrappers
// (mc:AlternateContent) transparent by choosing the branch Excel would, and enforces the limits:
// nesting depth, tag and text sizes, no DTD (so no entity expansion). Errors throw LoadError
// naming the part and the line.
//
// ReadDocument builds a pugixml tree from the events with canonical prefixes ("a:", "xdr:",
// "c:", "r:", "x14:", "v:", ...; none for SpreadsheetML itself), so the readers of small parts
// can use XPath-free tree walks whatever prefixes the producer chose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "host/xlsx/xlsx_reader.h"

namespace qg::xlsx::detail {

// The namespaces the reader understands; transitional and strict URIs map to the same value.
enum class Ns : uint8_t {
  None,          // no namespace (plain attributes)
  Main,          // SpreadsheetML
  Rel,           // officeDocument relationships (r:id)
  PkgRel,        // package relationships (.rels)
  ContentTypes,  // [Content_Types].xml
  A,             // DrawingML main
  Xdr,           // spreadsheet drawing
  C,             // chart
  Mc,            // markup compatibility
  X14,           // SpreadsheetML 2009 extensions
  Xm,            // Excel 2006 main (xm:f, xm:sqref)
  A14,           // DrawingML 2010
  V,             // VML
  O,             // VML office
  X,             // VML excel
  Ax,            // ActiveX
  Asvg,          // DrawingML 2016 SVG pictures (asvg:svgBlip)
  Other,
};

// The canonical prefix of a namespace in ReadDocument's trees ("" for None, Main, PkgRel,
// ContentTypes; "_" for Other).
const char* CanonicalPrefix(Ns ns);

class XmlReader {
 public:
  using Source = std::function<size_t(char*, size_t)>;
  enum class Event { Start, End, Text, Eof };
  struct Attribute {
    Ns ns;
    std::string_view local;
    std::string_view value;  // entities decoded
  };

  // lenient: tolerate the HTML-like slips of VML parts (unclosed or stray end tags).
  XmlReader(Source source, std::string part, const LoadLimits& limits, bool lenient = false);

  Event Next();
  // Of the current Start or End event.
  Ns ns() const { return ns_; }
  std::string_view name() const { return local_; }
  bool Is(Ns ns, std::string_view local) const { return ns_ == ns && local_ == local; }
  // Of the current Start event.
  const std::vector<Attribute>& attributes() const { return attrs_; }
  // The value of an attribute, or nullptr-like empty view with found=false.
  std::string_view Attr(std::string_view local, Ns ns = Ns::None, bool* found = nullptr) const;
  // Of the current Text event.
  std::string_view text() const { return text_; }
  // Elements open around the current event (the Start event's element included).
  // Markup-compatibility wrappers that were not reported do not count.
  size_t depth() const { return stack_.size() - hiddenOpen_; }

  // After a Start event: skips to its End (consumed).
  void Skip();
  // After a Start event: the element's text content (children's text included) up to its End.
  std::string ReadText();
  // The same into out (cleared first), reusing its buffer.
  void ReadTextInto(std::string& out);

  [[noreturn]] void Fail(const std::string& what) const;
  const std::string& part() const { return part_; }

 private:
  struct Open {
    std::string qname;
    bool hidden;  // a markup-compatibility wrapper that was not reported
  };
  struct NsDecl {
    std::string prefix;
    Ns ns;
    size_t depth;
  };
  struct AltContent {
    size_t depth;  // stack depth of the mc:AlternateContent element
    bool chosen;
  };

  bool Fill();
  bool EnsureAt(size_t index) { return index < buf_.size() || EnsureMore(index); }  // makes buf_[index] available
  bool EnsureMore(size_t index);
  size_t FindFrom(size_t from, char c);
  size_t FindSeq(size_t from, std::string_view seq);
  int LineAt(size_t index) const;
  Event ParseMarkup();
  Event ParseStartTag();
  Event ParseEndTag();
  Event ParseText();
  void Decode(std::string_view raw, bool attribute, std::string& out);
  Ns Resolve(std::string_view prefix, bool isAttribute) const;
  void SkipHidden();  // consume a whole element that markup compatibility drops

  Source source_;
  std::string part_;
  LoadLimits limits_;
  bool lenient_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
  int linesDropped_ = 0;

  std::vector<Open> stack_;
  std::vector<NsDecl> nsDecls_;
  std::vector<AltContent> alt_;
  bool pendingEnd_ = false;  // a self-closing tag's End comes next
  size_t pendingPops_ = 0;   // lenient: ends to report before the current end tag
  bool pendingPopMatch_ = false;
  bool lastPoppedHidden_ = false;
  size_t hiddenOpen_ = 0;  // open elements that are hidden wrappers
  void Pop();

  // The last prefix resolved, valid while the declarations are the same ones.
  struct Resolved {
    uint64_t version = ~uint64_t(0);
    std::string prefix;
    Ns ns = Ns::None;
  };
  mutable Resolved resolved_;
  uint64_t nsVersion_ = 0;  // changes with every change of nsDecls_

  Ns ns_ = Ns::None;
  std::string_view local_;
  std::string localStore_;
  std::vector<Attribute> attrs_;
  std::string attrStore_;
  std::string_view text_;
  std::string textStore_;
};

// Reads a whole part into a tree with canonical prefixes (see the file comment).
pugi::xml_document ReadDocument(XmlReader& reader);
// After a Start event: appends that element and its subtree (consumed up to its End) to parent.
void ReadSubtree(XmlReader& reader, pugi::xml_node parent);

}  // namespace qg::xlsx::detail
