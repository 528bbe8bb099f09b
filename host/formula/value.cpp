#include "host/formula/value.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/utf.h"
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
      out += Utf16ToUtf8(v.string());
      out += "\"";
      return out;
    case Value::Type::Error:
      out += Utf16ToUtf8(ErrorText(v.error()));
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
