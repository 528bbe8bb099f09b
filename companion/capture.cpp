#include "companion/capture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>

#include "companion/json.h"
#include "link/record_fields.h"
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
  const std::string header = CaptureFileHeader();
  if (!m_file.Open(path, {.cancellable = false}) || !m_file.Write(header.data(), header.size())) {
    if (error) *error = m_file.Error();
    m_file.Abandon();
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

std::string CaptureFileHeader() {
  std::string s(kCaptureSignature, sizeof kCaptureSignature);
  PutU32(s, kCaptureVersion);
  return s;
}

CaptureReader::~CaptureReader() {
  if (m_file) std::fclose(m_file);
}

bool CaptureReader::Open(const std::string& path, std::string* error) {
  m_path = path;
  m_file = std::fopen(path.c_str(), "rbe");
  if (!m_file) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(::fileno(m_file), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *error = path + ": not a capture file (a folder)";
      return false;
    }
    m_regular = S_ISREG(st.st_mode);
    m_size = std::uint64_t(st.st_size);
  }
  std::string head(kCaptureHeaderSize, '\0');
  const std::size_t n = std::fread(head.data(), 1, head.size(), m_file);
  if (n < head.size() && std::ferror(m_file)) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (n == 0) {
    *error = path + ": not a capture file (it is empty)";
    return false;
  }
  if (n < head.size() || head.compare(0, sizeof kCaptureSignature, kCaptureSignature, sizeof kCaptureSignature)) {
    *error = path + ": not a capture file (it does not start with the capture signature)";
    return false;
  }
  const auto version = std::uint32_t(GetLE(head, sizeof kCaptureSignature, 4));
  if (version != kCaptureVersion) {
    *error = path + ": a capture of format version " + std::to_string(version) + " (this program reads version " +
             std::to_string(kCaptureVersion) + ")";
    return false;
  }
  m_offset = kCaptureHeaderSize;
  m_index = 0;
  return true;
}

bool CaptureReader::Rewind() {
  if (!m_file || ::fseeko(m_file, off_t(kCaptureHeaderSize), SEEK_SET) != 0) return false;
  m_offset = kCaptureHeaderSize;
  m_index = 0;
  return true;
}

CaptureReader::Result CaptureReader::Broken(const std::string& what, std::string* error) const {
  *error = m_path + ": message " + std::to_string(m_index) + " at offset " + std::to_string(m_offset) + ": " + what;
  return kBroken;
}

CaptureReader::Result CaptureReader::Next(LinkMessage* m, std::string* error) {
  std::string head(24, '\0');
  const std::size_t n = std::fread(head.data(), 1, head.size(), m_file);
  if (std::ferror(m_file)) return Broken(std::string("cannot read: ") + std::strerror(errno), error);
  if (n == 0) return kEnd;
  if (n < head.size()) return Broken("truncated header", error);
  const auto count = std::uint32_t(GetLE(head, 20, 4));
  if (count > kMaxCaptureBytes)
    return Broken("byte count " + std::to_string(count) + " exceeds the limit", error);
  const std::string announced = "truncated data (" + std::to_string(count) + " bytes announced)";
  if (m) {
    m->id = std::uint32_t(GetLE(head, 0, 4));
    m->wParam = std::int64_t(GetLE(head, 4, 8));
    m->lParam = std::int64_t(GetLE(head, 12, 8));
    m->bytes.resize(count);
    if (count && std::fread(m->bytes.data(), 1, count, m_file) != count) {
      if (std::ferror(m_file)) return Broken(std::string("cannot read: ") + std::strerror(errno), error);
      return Broken(announced, error);
    }
  } else if (m_regular) {
    // Past the bytes without reading them: the file's size tells whether they are all there.
    if (m_size - m_offset - 24 < count) return Broken(announced, error);
    if (::fseeko(m_file, off_t(count), SEEK_CUR) != 0)
      return Broken(std::string("cannot read: ") + std::strerror(errno), error);
  } else {
    char buf[65536];
    for (std::uint32_t left = count; left;) {
      const std::size_t want = std::min<std::size_t>(left, sizeof buf);
      if (std::fread(buf, 1, want, m_file) != want) return Broken(announced, error);
      left -= std::uint32_t(want);
    }
  }
  m_offset += 24 + count;
  ++m_index;
  return kMessage;
}

bool ReadCapture(const std::string& path, std::vector<LinkMessage>* out, std::string* error) {
  CaptureReader reader;
  if (!reader.Open(path, error)) return false;
  LinkMessage m;
  CaptureReader::Result r;
  while ((r = reader.Next(&m, error)) == CaptureReader::kMessage) out->push_back(m);
  return r == CaptureReader::kEnd;
}

void ReplayCapture(const std::vector<LinkMessage>& messages, CompanionSession& session) {
  for (const LinkMessage& m : messages) session.HandleMessage(m);
}

namespace {

template <typename T>
T ReadAt(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Every field of a record (or of an edge) lying at b, named and in the order of its table.
void FieldsJson(JsonLine& j, const std::uint8_t* b, std::span<const link::RecordField> fields) {
  using link::FieldKind;
  for (const link::RecordField& f : fields) {
    const std::uint8_t* p = b + f.offset;
    switch (f.kind) {
      case FieldKind::kU16: j.Add(f.name, int(ReadAt<std::uint16_t>(p))); break;
      case FieldKind::kU32: j.Add(f.name, ReadAt<std::uint32_t>(p)); break;
      case FieldKind::kI32: j.Add(f.name, int(ReadAt<std::int32_t>(p))); break;
      case FieldKind::kF64: j.Add(f.name, ReadAt<double>(p)); break;
      case FieldKind::kFlag: j.Add(f.name, int(*p)); break;
      case FieldKind::kPad: {
        int any = 0;  // reserved bytes show as one number: 0 when they all are
        for (std::uint32_t k = 0; k < f.size; ++k) any |= p[k];
        j.Add(f.name, any);
        break;
      }
      case FieldKind::kEdge:
      case FieldKind::kLine: {
        JsonLine edge;
        FieldsJson(edge, p, f.kind == FieldKind::kEdge ? std::span<const link::RecordField>(link::kBorderEdgeFields)
                                                       : std::span<const link::RecordField>(link::kBorderLineFields));
        j.AddRaw(f.name, edge.Str());
        break;
      }
      case FieldKind::kText: {
        std::u16string s;
        ReadRecordString(p, f.size / 2, &s);
        j.Add(f.name, std::u16string_view(s));
        break;
      }
    }
  }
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

void CaptureJsonWriter::Write(const LinkMessageView& m) {
  // Mirrors the session's placement so each cell shows the row and column it lands in.
  JsonLine j;
  j.Add("n", m_count++).Add("msg", MessageName(m.id)).Add("id", std::int64_t(m.id));
  if (m.id == WM_TABLE_SIZE) {
    ++m_table;
    m_rows = std::int32_t(m.wParam);
    m_columns = std::int32_t(m.lParam);
    m_cellIndex = 0;
    j.Add("table", m_table).Add("rows", m_rows).Add("columns", m_columns);
  } else if (m.id == WM_COMPANION_SIGNAL) {
    j.Add("code", m.lParam);
    if (m.lParam == IMPORT_DONE) j.Add("signal", "IMPORT_DONE");
    if (m.lParam == ADDIN_DISCONNECTING) j.Add("signal", "ADDIN_DISCONNECTING");
  } else if (m.id == kLinkCopyDataMessage) {
    j.Add("wParam", m.wParam).Add("dwData", m.lParam).Add("cbData", std::int64_t(m.size));
    const DecodeStatus st = DecodeRecord(m.bytes, m.size, nullptr);
    if (st != DecodeStatus::kOk) {
      j.Add("error", DescribeRejection(m.bytes, m.size, st));
    } else if (m.size == kCellRecordSize) {
      j.Add("kind", "cell").Add("table", m_table);
      if (m_table >= 0 && m_cellIndex < m_rows * m_columns) {
        j.Add("row", m_cellIndex / m_columns).Add("column", m_cellIndex % m_columns);
        ++m_cellIndex;
      } else {
        j.Add("dropped", true);
      }
      FieldsJson(j, static_cast<const std::uint8_t*>(m.bytes), link::kCellRecordFields);
    } else {
      j.Add("kind", "shape").Add("table", m_table);
      FieldsJson(j, static_cast<const std::uint8_t*>(m.bytes), link::kShapeRecordFields);
    }
  } else {
    j.Add("wParam", m.wParam).Add("lParam", m.lParam).Add("bytes", std::int64_t(m.size));
  }
  m_out << j.Str() << '\n';
}

}  // namespace qg::companion
