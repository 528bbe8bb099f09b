// A small JSON reader for the tests: enough to check what the independent DXF reader reports.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qg::companion::test {

struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> a;
  std::map<std::string, Json> o;

  const Json& operator[](const std::string& k) const {
    static const Json null;
    auto it = o.find(k);
    return it == o.end() ? null : it->second;
  }
  const Json& operator[](std::size_t i) const { return a.at(i); }
  std::size_t size() const { return kind == Array ? a.size() : o.size(); }

  static Json Parse(const std::string& text) {
    std::size_t pos = 0;
    Json v = Value(text, pos);
    Ws(text, pos);
    if (pos != text.size()) throw std::runtime_error("trailing data in JSON");
    return v;
  }

 private:
  static void Ws(const std::string& t, std::size_t& p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
  }
  static void Utf8(std::string& out, unsigned c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  static std::string Str(const std::string& t, std::size_t& p) {
    std::string out;
    ++p;
    while (p < t.size() && t[p] != '"') {
      if (t[p] == '\\') {
        ++p;
        const char e = t.at(p++);
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'u': {
            unsigned c = std::stoul(t.substr(p, 4), nullptr, 16);
            p += 4;
            if (c >= 0xD800 && c <= 0xDBFF && t.compare(p, 2, "\\u") == 0) {
              const unsigned lo = std::stoul(t.substr(p + 2, 4), nullptr, 16);
              c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
              p += 6;
            }
            Utf8(out, c);
            break;
          }
          default: out += e;
        }
      } else {
        out += t[p++];
      }
    }
    if (p >= t.size()) throw std::runtime_error("unterminated JSON string");
    ++p;
    return out;
  }
  static Json Value(const std::string& t, std::size_t& p) {
    Ws(t, p);
    if (p >= t.size()) throw std::runtime_error("unexpected end of JSON");
    Json v;
    const char c = t[p];
    if (c == '{') {
      v.kind = Object;
      ++p;
      Ws(t, p);
      if (t[p] == '}') return ++p, v;
      for (;;) {
        Ws(t, p);
        std::string k = Str(t, p);
        Ws(t, p);
        if (t.at(p++) != ':') throw std::runtime_error("expected ':' in JSON");
        v.o[k] = Value(t, p);
        Ws(t, p);
        const char d = t.at(p++);
        if (d == '}') break;
        if (d != ',') throw std::runtime_error("expected ',' in JSON object");
      }
    } else if (c == '[') {
      v.kind = Array;
      ++p;
      Ws(t, p);
      if (t[p] == ']') return ++p, v;
      for (;;) {
        v.a.push_back(Value(t, p));
        Ws(t, p);
        const char d = t.at(p++);
        if (d == ']') break;
        if (d != ',') throw std::runtime_error("expected ',' in JSON array");
      }
    } else if (c == '"') {
      v.kind = String;
      v.s = Str(t, p);
    } else if (t.compare(p, 4, "true") == 0) {
      v.kind = Bool;
      v.b = true;
      p += 4;
    } else if (t.compare(p, 5, "false") == 0) {
      v.kind = Bool;
      p += 5;
    } else if (t.compare(p, 4, "null") == 0) {
      p += 4;
    } else if (t.compare(p, 3, "NaN") == 0) {
      v.kind = Number;
      p += 3;
    } else {
      v.kind = Number;
      char* end = nullptr;
      v.n = std::strtod(t.c_str() + p, &end);
      if (end == t.c_str() + p) throw std::runtime_error("bad JSON value at " + std::to_string(p));
      p = std::size_t(end - t.c_str());
    }
    return v;
  }
};

}  // namespace qg::companion::test
