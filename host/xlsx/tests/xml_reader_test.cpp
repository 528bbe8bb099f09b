#include "host/xlsx/internal/xml_reader.h"

#include <gmock/gmock.h>
#include <cstring>
#include <gtest/gtest.h>

#include "host/xlsx/internal/error.h"

namespace qg::xlsx::detail {
namespace {

using ::testing::HasSubstr;

// A source handing out `chunk` bytes per read, to cross every buffer boundary.
XmlReader::Source Chunks(std::string text, size_t chunk) {
  auto data = std::make_shared<std::string>(std::move(text));
  auto pos = std::make_shared<size_t>(0);
  return [data, pos, chunk](char* buf, size_t n) {
    size_t k = std::min({n, chunk, data->size() - *pos});
    std::memcpy(buf, data->data() + *pos, k);
    *pos += k;
    return k;
  };
}

// The events as text: "<ns:name a=v>" for starts, "</name>", and "'text'".
std::string Trace(const std::string& xml, size_t chunk = 1 << 20, bool lenient = false) {
  LoadLimits limits;
  XmlReader r(Chunks(xml, chunk), "part.xml", limits, lenient);
  std::string out;
  for (;;) {
    auto e = r.Next();
    if (e == XmlReader::Event::Eof) break;
    if (e == XmlReader::Event::Start) {
      out += "<" + std::string(CanonicalPrefix(r.ns())) + (CanonicalPrefix(r.ns())[0] ? ":" : "") + std::string(r.name());
      for (const auto& a : r.attributes())
        out += " " + std::string(CanonicalPrefix(a.ns)) + (CanonicalPrefix(a.ns)[0] ? ":" : "") + std::string(a.local) + "=" + std::string(a.value);
      out += ">";
    } else if (e == XmlReader::Event::End) {
      out += "</" + std::string(r.name()) + ">";
    } else {
      out += "'" + std::string(r.text()) + "'";
    }
  }
  return out;
}

TEST(XmlReaderTest, EventsEntitiesAndNamespaces) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!-- c --><x:root xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" a='1 &amp; 2' rel:id=\"r5\">"
      "<x:c>a&lt;b&#x41;&#66;<![CDATA[<raw>]]></x:c><empty/></x:root>";
  std::string expected = "<root a=1 & 2 r:id=r5><c>'a<bAB''<raw>'</c><empty></empty></root>";
  EXPECT_EQ(Trace(xml), expected);
  // The same events whatever the chunking.
  for (size_t chunk : {1, 2, 3, 7, 64}) EXPECT_EQ(Trace(xml, chunk), expected) << chunk;
}

TEST(XmlReaderTest, DefaultNamespaceAndUnknownPrefixes) {
  EXPECT_EQ(Trace("<a xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><b/><q:z xmlns:q=\"urn:other\"/></a>"),
            "<a:a><a:b></b><_:z></z></a>");
  // Strict namespaces map to the same values.
  EXPECT_EQ(Trace("<w xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"/>"), "<w></w>");
}

TEST(XmlReaderTest, AlternateContentTakesTheFirstUnderstoodChoice) {
  std::string xml =
      "<r xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" xmlns:c14=\"urn:c14\">"
      "<mc:AlternateContent><mc:Choice Requires=\"c14\"><skipped/></mc:Choice>"
      "<mc:Choice Requires=\"x14\"><taken><mc:AlternateContent><mc:Choice Requires=\"c14\"/><mc:Fallback><inner/></mc:Fallback></mc:AlternateContent></taken></mc:Choice>"
      "<mc:Fallback><fallback/></mc:Fallback></mc:AlternateContent><after/></r>";
  EXPECT_EQ(Trace(xml), "<r><taken><inner></inner></taken><after></after></r>");
  LoadLimits limits;
  XmlReader r(Chunks(xml, 5), "p", limits);
  r.Next();
  EXPECT_EQ(r.depth(), 1u);
  r.Next();
  EXPECT_EQ(r.name(), "taken");
  EXPECT_EQ(r.depth(), 2u) << "wrappers do not count";
}

TEST(XmlReaderTest, RefusesDtdsAndBadMarkup) {
  struct { const char* xml; const char* message; } cases[] = {
      {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "line 1: the part declares a DTD"},
      {"<a>&x;</a>", "undefined entity '&x;'"},
      {"<a>\n<b></a>", "line 2: expecting </b> instead of </a>"},
      {"<a><b>", "unexpected end of the part: <b> is not closed"},
      {"<a b=c/>", "without quotes"},
      {"<a>&#xZZ;</a>", "malformed character reference"},
      {"<a/>trailing", "text outside the root element"},
      {"\xFF\xFE<\0a\0", "UTF-16"},
  };
  for (const auto& c : cases) {
    try {
      // The UTF-16 case is six bytes (a byte order mark, then "<a"), NULs included.
      Trace(std::string(c.xml, c.xml[0] == '\xFF' ? 6 : std::strlen(c.xml)));
      ADD_FAILURE() << "accepted: " << c.xml;
    } catch (const LoadError& e) {
      EXPECT_EQ(e.part(), "part.xml");
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.xml;
    }
  }
}

TEST(XmlReaderTest, LimitsOnDepthAndText) {
  LoadLimits limits;
  limits.maxXmlDepth = 3;
  limits.maxTextBytes = 10;
  auto run = [&](const std::string& xml) {
    XmlReader r(Chunks(xml, 4), "p", limits);
    while (r.Next() != XmlReader::Event::Eof) {
    }
  };
  EXPECT_NO_THROW(run("<a><b><c/></b></a>"));
  EXPECT_THROW(run("<a><b><c><d/></c></b></a>"), LoadError);
  EXPECT_THROW(run("<a>" + std::string(50, 'x') + "</a>"), LoadError);
  EXPECT_THROW(run("<a v=\"" + std::string(50, 'x') + "\"/>"), LoadError);
}

TEST(XmlReaderTest, LenientModeToleratesHtmlSlips) {
  // VML text boxes: unclosed <br>, a stray end tag, an unquoted attribute, unknown entities.
  EXPECT_EQ(Trace("<xml><div><font>one<br>two</font></div></span><i x=1>&nbsp;</i></xml>", 3, true),
            "<xml><div><font>'one'<br>'two'</br></font></div><i x=1>'&nbsp;'</i></xml>");
  EXPECT_EQ(Trace("<xml><a><b>", 2, true), "<xml><a><b></b></a></xml>");
}

TEST(XmlReaderTest, ReadDocumentUsesCanonicalPrefixes) {
  std::string xml = "<p:wsDr xmlns:p=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                    "xmlns:d=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:sp><d:off x=\"5\"/></p:sp></p:wsDr>";
  LoadLimits limits;
  XmlReader r(Chunks(xml, 3), "p", limits);
  pugi::xml_document doc = ReadDocument(r);
  EXPECT_STREQ(doc.child("xdr:wsDr").child("xdr:sp").child("a:off").attribute("x").value(), "5");
}

}  // namespace
}  // namespace qg::xlsx::detail
