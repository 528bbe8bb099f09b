#include "host/formula/value.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "host/formula/text.h"

namespace qg::formula {

namespace {

struct ErrorName {
  ErrorCode code;
  std::u16string_view text;
};

constexpr std::array<ErrorName, 7> kErrorNames{{
    {ErrorCode::Null, u"#NULL!"},
    {ErrorCode::Div0, u"#DIV/0!"},
    {ErrorCode::Value, u"#VALUE!"},
    {ErrorCode::Ref, u"#REF!"},
    {ErrorCode::Name, u"#NAME?"},
    {ErrorCode::Num, u"#NUM!"},
    {ErrorCode::NA, u"#N/A"},
}};

const Value kEmpty;

void AppendUtf8(std::string* out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

}  // namespace

std::u16string_view ErrorText(ErrorCode e) {
  for (const auto& n : kErrorNames) {
    if (n.code == e) return n.text;
  }
  return u"#VALUE!";
}

bool ParseErrorText(std::u16string_view text, ErrorCode* out) {
  for (const auto& n : kErrorNames) {
    if (CompareTextNoCase(n.text, text) == 0) {
      *out = n.code;
      return true;
    }
  }
  return false;
}

const Value& Array::at(int r, int c) const {
  if (r < 0 || c < 0 || r >= rows || c >= cols) return kEmpty;
  return cells[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
}

std::shared_ptr<Array> Value::NewArray(int rows, int cols) {
  auto a = std::make_shared<Array>();
  a->rows = rows;
  a->cols = cols;
  a->cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  return a;
}

bool operator==(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Value::Type::Empty:
      return true;
    case Value::Type::Number:
      return a.number() == b.number();
    case Value::Type::Bool:
      return a.boolean() == b.boolean();
    case Value::Type::String:
      return a.string() == b.string();
    case Value::Type::Error:
      return a.error() == b.error();
    case Value::Type::Array: {
      const Array& x = a.array();
      const Array& y = b.array();
      return x.rows == y.rows && x.cols == y.cols && x.cells == y.cells;
    }
  }
  return false;
}

std::string DebugString(const Value& v) {
  std::string out;
  switch (v.type()) {
    case Value::Type::Empty:
      return "<empty>";
    case Value::Type::Number: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.number());
      return buf;
    }
    case Value::Type::Bool:
      return v.boolean() ? "TRUE" : "FALSE";
    case Value::Type::String:
      out = "\"";
      AppendUtf8(&out, v.string());
      out += "\"";
      return out;
    case Value::Type::Error:
      AppendUtf8(&out, ErrorText(v.error()));
      return out;
    case Value::Type::Array: {
      const Array& a = v.array();
      out = "{";
      for (int r = 0; r < a.rows; ++r) {
        if (r) out += ";";
        for (int c = 0; c < a.cols; ++c) {
          if (c) out += ",";
          out += DebugString(a.at(r, c));
        }
      }
      out += "}";
      return out;
    }
  }
  return out;
}

}  // namespace qg::formula
