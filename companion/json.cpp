#include "companion/json.h"

#include <charconv>
#include <cmath>

#include "companion/text.h"

namespace qg::companion {

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void JsonLine::Key(std::string_view key) {
  if (!m_body.empty()) m_body += ',';
  AppendJsonString(m_body, key);
  m_body += ':';
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view utf8) {
  Key(key);
  AppendJsonString(m_body, utf8);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, std::u16string_view text) {
  return Add(key, std::string_view(Utf16ToUtf8(text)));
}

JsonLine& JsonLine::Add(std::string_view key, std::int64_t v) {
  Key(key);
  m_body += std::to_string(v);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, double v) {
  Key(key);
  m_body += JsonNumber(v);
  return *this;
}

JsonLine& JsonLine::Add(std::string_view key, bool v) {
  Key(key);
  m_body += v ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  m_body += json;
  return *this;
}

}  // namespace qg::companion
