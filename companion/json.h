// A minimal JSON object writer for one-line records: keys in insertion order, numbers written
// without regard to the locale, strings escaped (non-ASCII kept as UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qg::companion {

class JsonLine {
 public:
  JsonLine& Add(std::string_view key, std::string_view utf8);
  JsonLine& Add(std::string_view key, const char* utf8) { return Add(key, std::string_view(utf8)); }
  JsonLine& Add(std::string_view key, std::u16string_view text);
  JsonLine& Add(std::string_view key, std::int64_t v);
  JsonLine& Add(std::string_view key, int v) { return Add(key, std::int64_t(v)); }
  JsonLine& Add(std::string_view key, std::uint32_t v) { return Add(key, std::int64_t(v)); }
  JsonLine& Add(std::string_view key, double v);
  JsonLine& Add(std::string_view key, bool v);
  // Adds an already formatted JSON value (object or array).
  JsonLine& AddRaw(std::string_view key, std::string_view json);
  // The object, "{...}" without a newline.
  std::string Str() const { return "{" + m_body + "}"; }

 private:
  void Key(std::string_view key);
  std::string m_body;
};

// Appends a JSON string literal of UTF-8 text.
void AppendJsonString(std::string& out, std::string_view utf8);
// A double as JSON: shortest round-trip form, "null" for non-finite values.
std::string JsonNumber(double v);

}  // namespace qg::companion
