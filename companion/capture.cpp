#include "companion/capture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "companion/json.h"
#include "companion/text.h"
#include "link/cell_record.h"
#include "link/messages.h"
#include "link/shape_record.h"

namespace qg::companion {
namespace {

void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}
void PutI64(std::string& s, std::int64_t v) {
  const auto u = std::uint64_t(v);
  for (int i = 0; i < 8; ++i) s += char(u >> (8 * i) & 0xFF);
}
std::uint64_t GetLE(const std::string& s, std::size_t off, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | std::uint8_t(s[off + i]);
  return v;
}

}  // namespace

namespace {

// The 24 bytes that go before a message's bytes.
std::string CaptureHeader(const LinkMessageView& m) {
  std::string s;
  s.reserve(24);
  PutU32(s, m.id);
  PutI64(s, m.wParam);
  PutI64(s, m.lParam);
  PutU32(s, std::uint32_t(m.size));
  return s;
}

}  // namespace

std::string EncodeCaptureMessage(const LinkMessage& m) {
  std::string s = CaptureHeader(m);
  s.append(reinterpret_cast<const char*>(m.bytes.data()), m.bytes.size());
  return s;
}

CaptureWriter::~CaptureWriter() { Abandon(); }

void CaptureWriter::Abandon() { m_file.Abandon(); }

bool CaptureWriter::Open(const std::string& path, std::string* error) {
  if (m_file.IsOpen()) {
    if (error) *error = "capture already open";
    return false;
  }
  // What arrived stays worth keeping when the program is asked to stop: not cancellable.
  if (!m_file.Open(path, {.cancellable = false})) {
    if (error) *error = m_file.Error();
    return false;
  }
  return true;
}

bool CaptureWriter::Write(const LinkMessageView& message) {
  if (!m_file.IsOpen()) return false;
  const std::string head = CaptureHeader(message);
  return m_file.Write(head.data(), head.size()) && (!message.size || m_file.Write(message.bytes, message.size));
}

bool CaptureWriter::Close(std::string* error) {
  if (!m_file.IsOpen()) {
    if (error) *error = "capture not open";
    return false;
  }
  if (m_file.Commit()) return true;
  if (error) *error = m_file.Error();
  return false;
}

bool ParseCapture(const std::string& bytes, std::vector<LinkMessage>* out, std::string* error) {
  std::size_t off = 0, n = 0;
  while (off < bytes.size()) {
    if (bytes.size() - off < 24) {
      if (error)
        *error = "message " + std::to_string(n) + " at offset " + std::to_string(off) +
                 ": truncated header";
      return false;
    }
    LinkMessage m;
    m.id = std::uint32_t(GetLE(bytes, off, 4));
    m.wParam = std::int64_t(GetLE(bytes, off + 4, 8));
    m.lParam = std::int64_t(GetLE(bytes, off + 12, 8));
    const auto count = std::uint32_t(GetLE(bytes, off + 20, 4));
    if (count > kMaxCaptureBytes) {
      if (error)
        *error = "message " + std::to_string(n) + " at offset " + std::to_string(off) +
                 ": byte count " + std::to_string(count) + " exceeds the limit";
      return false;
    }
    if (bytes.size() - off - 24 < count) {
      if (error)
        *error = "message " + std::to_string(n) + " at offset " + std::to_string(off) +
                 ": truncated data (" + std::to_string(count) + " bytes announced)";
      return false;
    }
    m.bytes.assign(bytes.begin() + off + 24, bytes.begin() + off + 24 + count);
    if (out) out->push_back(std::move(m));
    off += 24 + count;
    ++n;
  }
  return true;
}

bool ReadCapture(const std::string& path, std::vector<LinkMessage>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string e;
  if (!ParseCapture(ss.str(), out, &e)) {
    if (error) *error = path + ": " + e;
    return false;
  }
  return true;
}

void ReplayCapture(const std::vector<LinkMessage>& messages, CompanionSession& session) {
  for (const LinkMessage& m : messages) session.HandleMessage(m);
}

namespace {

std::string EdgeJson(const BorderEdge& e) {
  return JsonLine()
      .Add("nLineStyle", int(e.nLineStyle))
      .Add("nWeight", int(e.nWeight))
      .Add("crColor", std::uint32_t(e.crColor))
      .Add("bFromCondition", int(e.bFromCondition))
      .Add("reserved", int(e.bReserved[0] | e.bReserved[1] | e.bReserved[2]))
      .Str();
}

std::string LineJson(const BorderLine& e) {
  return JsonLine()
      .Add("nLineStyle", int(e.nLineStyle))
      .Add("nWeight", int(e.nWeight))
      .Add("crColor", std::uint32_t(e.crColor))
      .Str();
}

template <std::size_t N>
std::u16string Field(const WCHAR (&f)[N]) {
  return FieldString(f, N);
}

void CellJson(JsonLine& j, const CellRecord& r) {
  j.Add("cbSize", std::uint32_t(r.cbSize))
      .Add("nReserved", std::uint32_t(r.nReserved))
      .Add("dLeft", r.dLeft)
      .Add("dTop", r.dTop)
      .Add("dWidth", r.dWidth)
      .Add("dHeight", r.dHeight)
      .Add("dMergeWidth", r.dMergeWidth)
      .Add("dMergeHeight", r.dMergeHeight)
      .Add("dFontSize", r.dFontSize)
      .Add("nOrientation", int(r.nOrientation))
      .Add("nIndentLevel", int(r.nIndentLevel))
      .Add("nHAlign", int(r.nHAlign))
      .Add("nVAlign", int(r.nVAlign))
      .Add("crFillColor", std::uint32_t(r.crFillColor))
      .Add("nFillColorIndex", int(r.nFillColorIndex))
      .Add("nPattern", int(r.nPattern))
      .Add("crPatternColor", std::uint32_t(r.crPatternColor))
      .Add("nUnderline", int(r.nUnderline))
      .Add("crFontColor", std::uint32_t(r.crFontColor))
      .Add("bWrapText", int(r.bWrapText))
      .Add("bBold", int(r.bBold))
      .Add("bItalic", int(r.bItalic))
      .Add("bStrikethrough", int(r.bStrikethrough))
      .AddRaw("edgeLeft", EdgeJson(r.edgeLeft))
      .AddRaw("edgeTop", EdgeJson(r.edgeTop))
      .AddRaw("edgeRight", EdgeJson(r.edgeRight))
      .AddRaw("edgeBottom", EdgeJson(r.edgeBottom))
      .AddRaw("diagonalDown", LineJson(r.diagonalDown))
      .AddRaw("diagonalUp", LineJson(r.diagonalUp))
      .Add("szAddress", std::u16string_view(Field(r.szAddress)))
      .Add("szMergeAddress", std::u16string_view(Field(r.szMergeAddress)))
      .Add("szText", std::u16string_view(Field(r.szText)))
      .Add("szFormula", std::u16string_view(Field(r.szFormula)))
      .Add("szFontRuns", std::u16string_view(Field(r.szFontRuns)))
      .Add("szFontName", std::u16string_view(Field(r.szFontName)))
      .Add("szAreaAddress", std::u16string_view(Field(r.szAreaAddress)))
      .Add("szSheetName", std::u16string_view(Field(r.szSheetName)))
      .Add("nReserved2", std::uint32_t(r.nReserved2));
}

void ShapeJson(JsonLine& j, const ShapeRecord& r) {
  j.Add("cbSize", std::uint32_t(r.cbSize))
      .Add("nReserved", std::uint32_t(r.nReserved))
      .Add("dLeft", r.dLeft)
      .Add("dTop", r.dTop)
      .Add("dWidth", r.dWidth)
      .Add("dHeight", r.dHeight)
      .Add("dRotation", r.dRotation)
      .Add("dFontSize", r.dFontSize)
      .Add("dLineWeight", r.dLineWeight)
      .Add("dLineTransparency", r.dLineTransparency)
      .Add("dFillTransparency", r.dFillTransparency)
      .Add("dAdjust1", r.dAdjust1)
      .Add("dAdjust2", r.dAdjust2)
      .Add("nLineVisible", int(r.nLineVisible))
      .Add("crLineColor", std::uint32_t(r.crLineColor))
      .Add("nLineDashStyle", int(r.nLineDashStyle))
      .Add("nBeginArrowStyle", int(r.nBeginArrowStyle))
      .Add("nBeginArrowLength", int(r.nBeginArrowLength))
      .Add("nBeginArrowWidth", int(r.nBeginArrowWidth))
      .Add("nEndArrowStyle", int(r.nEndArrowStyle))
      .Add("nEndArrowLength", int(r.nEndArrowLength))
      .Add("nEndArrowWidth", int(r.nEndArrowWidth))
      .Add("crFillColor", std::uint32_t(r.crFillColor))
      .Add("nFillVisible", int(r.nFillVisible))
      .Add("nVerticalFlip", int(r.nVerticalFlip))
      .Add("nHorizontalFlip", int(r.nHorizontalFlip))
      .Add("nType", int(r.nType))
      .Add("nAutoShapeType", int(r.nAutoShapeType))
      .Add("nFormControlType", int(r.nFormControlType))
      .Add("nValue", int(r.nValue))
      .Add("nMax", int(r.nMax))
      .Add("nMin", int(r.nMin))
      .Add("nHAlign", int(r.nHAlign))
      .Add("nVAlign", int(r.nVAlign))
      .Add("nUnderline", int(r.nUnderline))
      .Add("crFontColor", int(r.crFontColor))
      .Add("nConnector", int(r.nConnector))
      .Add("nConnectorType", int(r.nConnectorType))
      .Add("bBold", int(r.bBold))
      .Add("bItalic", int(r.bItalic))
      .Add("szPicturePath", std::u16string_view(Field(r.szPicturePath)))
      .Add("szFontName", std::u16string_view(Field(r.szFontName)))
      .Add("szText", std::u16string_view(Field(r.szText)))
      .Add("wReserved", int(r.wReserved));
}

const char* MessageName(std::uint32_t id) {
  switch (id) {
    case WM_TABLE_SIZE: return "WM_TABLE_SIZE";
    case WM_COMPANION_SIGNAL: return "WM_COMPANION_SIGNAL";
    case WM_IMPORT_REQUEST: return "WM_IMPORT_REQUEST";
    case kLinkCopyDataMessage: return "WM_COPYDATA";
    default: return "unknown";
  }
}

}  // namespace

void DumpCaptureJson(const std::vector<LinkMessage>& messages, std::ostream& out) {
  // Mirrors the session's placement so each cell shows the row and column it lands in.
  int table = -1;
  std::int64_t rows = 0, cols = 0, cellIndex = 0;
  for (std::size_t n = 0; n < messages.size(); ++n) {
    const LinkMessage& m = messages[n];
    JsonLine j;
    j.Add("n", std::int64_t(n)).Add("msg", MessageName(m.id)).Add("id", std::int64_t(m.id));
    if (m.id == WM_TABLE_SIZE) {
      ++table;
      rows = std::int32_t(m.wParam);
      cols = std::int32_t(m.lParam);
      cellIndex = 0;
      j.Add("table", table).Add("rows", rows).Add("columns", cols);
    } else if (m.id == WM_COMPANION_SIGNAL) {
      j.Add("code", m.lParam);
      if (m.lParam == IMPORT_DONE) j.Add("signal", "IMPORT_DONE");
      if (m.lParam == ADDIN_DISCONNECTING) j.Add("signal", "ADDIN_DISCONNECTING");
    } else if (m.id == kLinkCopyDataMessage) {
      j.Add("wParam", m.wParam).Add("dwData", m.lParam).Add("cbData", std::int64_t(m.bytes.size()));
      const DecodeStatus st = DecodeRecord(m.bytes.data(), m.bytes.size(), nullptr);
      if (st != DecodeStatus::kOk) {
        j.Add("error", DescribeRejection(m.bytes.data(), m.bytes.size(), st));
      } else if (m.bytes.size() == kCellRecordSize) {
        auto r = std::make_unique<CellRecord>();
        std::memcpy(r.get(), m.bytes.data(), sizeof(CellRecord));
        j.Add("kind", "cell").Add("table", table);
        if (table >= 0 && cellIndex < rows * cols) {
          j.Add("row", cellIndex / cols).Add("column", cellIndex % cols);
          ++cellIndex;
        } else {
          j.Add("dropped", true);
        }
        CellJson(j, *r);
      } else {
        auto r = std::make_unique<ShapeRecord>();
        std::memcpy(r.get(), m.bytes.data(), sizeof(ShapeRecord));
        j.Add("kind", "shape").Add("table", table);
        ShapeJson(j, *r);
      }
    } else {
      j.Add("wParam", m.wParam).Add("lParam", m.lParam).Add("bytes", std::int64_t(m.bytes.size()));
    }
    out << j.Str() << '\n';
  }
}

}  // namespace qg::companion
