// Cell and shape texts as MTEXT contents.
//
// szText arrives escaped for MTEXT (every "\", "{" and "}" preceded by a backslash); szFontRuns
// splits it into runs of one font, bold, italic and script, each run giving the index of its last
// unit in the escaped text. Each run becomes a group "{\f<name>|b<0|1>|i<0|1>;...}"; superscripts
// and subscripts become stacked text ("\Sx^;" above, "\S^x;" below) when the run holds no
// character the stack syntax reserves, otherwise text at 70% height. Underline and strike-through
// wrap the whole content in \L..\l and \K..\k. Line breaks become \P.
#include <string>
#include <vector>

#include "companion/build_internal.h"
#include "companion/excel_constants.h"
#include "companion/text.h"

namespace qg::companion::detail {
namespace {

struct Run {
  std::u16string name;
  bool bold = false, italic = false;
  int script = 0;  // 0 normal, 1 subscript, 2 superscript
  long last = 0;
};

bool ParseInt(std::u16string_view s, long* out) {
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  *out = v;
  return true;
}

// Parses "name|b%d|i%d|s%d|%d" runs joined by ":"; a font name may itself hold ":".
bool ParseRuns(std::u16string_view list, std::vector<Run>* runs) {
  std::u16string pending;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t colon = list.find(u':', pos);
    if (colon == std::u16string_view::npos) colon = list.size();
    if (!pending.empty()) pending += u':';
    pending += list.substr(pos, colon - pos);
    pos = colon + 1;
    // Try to read the four trailing fields.
    std::vector<std::u16string_view> parts;
    std::u16string_view p = pending;
    for (int k = 0; k < 4; ++k) {
      const std::size_t bar = p.rfind(u'|');
      if (bar == std::u16string_view::npos) break;
      parts.insert(parts.begin(), p.substr(bar + 1));
      p = p.substr(0, bar);
    }
    long b, i, s, last;
    if (parts.size() == 4 && parts[0].size() > 1 && parts[0][0] == u'b' &&
        parts[1].size() > 1 && parts[1][0] == u'i' && parts[2].size() > 1 && parts[2][0] == u's' &&
        ParseInt(parts[0].substr(1), &b) && ParseInt(parts[1].substr(1), &i) &&
        ParseInt(parts[2].substr(1), &s) && ParseInt(parts[3], &last)) {
      runs->push_back(Run{std::u16string(p), b != 0, i != 0, int(s), last});
      pending.clear();
    } else if (colon == list.size()) {
      return false;
    }
    if (colon == list.size()) break;
  }
  return pending.empty() && !runs->empty();
}

// Converts units [from, to) of escaped text to MTEXT: line breaks to \P; with `vertical`, a \P
// between all characters (*needBreak carries the state across runs).
std::string Convert(std::u16string_view t, std::size_t from, std::size_t to, bool vertical,
                    bool* needBreak) {
  std::string out;
  for (std::size_t k = from; k < to; ++k) {
    const char16_t c = t[k];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && k + 1 < to && t[k + 1] == u'\n') ++k;
      out += "\\P";
      *needBreak = false;
      continue;
    }
    if (vertical && *needBreak) out += "\\P";
    if (c == u'\\' && k + 1 < to) {
      out += '\\';
      out += ToUtf8(t.substr(k + 1, 1));
      ++k;
    } else if (c >= 0xD800 && c <= 0xDBFF && k + 1 < to) {
      out += ToUtf8(t.substr(k, 2));
      ++k;
    } else {
      out += ToUtf8(t.substr(k, 1));
    }
    *needBreak = true;
  }
  return out;
}

std::string Script(const std::string& s, int script) {
  if (script != 1 && script != 2) return s;
  if (!s.empty() && s.find_first_of("^/#;\\") == std::string::npos)
    return script == 2 ? "\\S" + s + "^;" : "\\S^" + s + ";";
  return "{\\H0.7x;" + s + "}";
}

}  // namespace

std::string FontSwitch(std::u16string_view name, bool bold, bool italic) {
  std::u16string clean;
  for (char16_t c : name)
    if (c != u';' && c != u'|' && c != u'\\' && c != u'{' && c != u'}') clean += c;
  if (clean.empty()) return "";
  return "\\f" + ToUtf8(clean) + "|b" + (bold ? "1" : "0") + "|i" + (italic ? "1" : "0") + ";";
}

std::string CellMTextContent(const CellData& c, const CellTextFormat& f) {
  const std::u16string& t = c.text;
  std::vector<Run> runs;
  if (f.useFonts && !c.fontRuns.empty() && ParseRuns(c.fontRuns, &runs)) {
    long prev = -1;
    for (const Run& r : runs) {
      if (r.last <= prev || r.last >= long(t.size())) {
        runs.clear();
        break;
      }
      prev = r.last;
    }
  } else {
    runs.clear();
  }
  if (runs.empty()) runs.push_back(Run{c.fontName, c.bold, c.italic, 0, long(t.size()) - 1});
  runs.back().last = long(t.size()) - 1;  // a list that stops short: the last run goes on

  std::string body;
  bool needBreak = false;
  std::size_t from = 0;
  for (const Run& r : runs) {
    const std::size_t to = std::size_t(r.last + 1);
    const std::string seg = Convert(t, from, to, f.vertical, &needBreak);
    from = to;
    if (f.useFonts) {
      const std::string sw = FontSwitch(r.name, r.bold, r.italic);
      body += "{" + sw + Script(seg, r.script) + "}";
    } else {
      body += seg;
    }
  }
  if (c.underline != xl::kUnderlineNone) body = "\\L" + body + "\\l";
  if (c.strikethrough) body = "\\K" + body + "\\k";
  return body;
}

std::string MTextEscape(std::u16string_view text) {
  std::u16string esc;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') esc += u'\\';
    esc += c;
  }
  bool needBreak = false;
  return Convert(esc, 0, esc.size(), false, &needBreak);
}

std::vector<std::string> PlainLines(std::u16string_view t) {
  std::vector<std::string> lines(1);
  std::u16string cur;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char16_t c = t[k];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n') ++k;
      lines.back() = ToUtf8(cur);
      cur.clear();
      lines.emplace_back();
      continue;
    }
    if (c == u'\\' && k + 1 < t.size()) {
      cur += t[++k];
      continue;
    }
    cur += c;
  }
  lines.back() = ToUtf8(cur);
  return lines;
}

}  // namespace qg::companion::detail
