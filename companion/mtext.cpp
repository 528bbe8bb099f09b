// Cell and shape texts as MTEXT contents.
//
// szText arrives escaped for MTEXT (every "\", "{" and "}" preceded by a backslash); szFontRuns
// splits it into runs of one font, bold, italic, script and size, each run giving the index of
// its last unit in the escaped text. Each run becomes a group "{\f<name>|b<0|1>|i<0|1>;...}",
// with "\H<factor>x;" when its size differs from the cell's (the MTEXT's height); superscripts
// and subscripts become stacked text ("\Sx^;" above, "\S^x;" below) when the run holds no
// character the stack syntax reserves, otherwise text at 70% height. Underline and strike-through
// wrap the whole content in \L..\l and \K..\k. Line breaks become \P.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "companion/build_internal.h"
#include "base/excel_constants.h"
#include "base/utf.h"
#include "companion/text.h"

namespace qg::companion::detail {
namespace {

struct Run {
  std::u16string name;
  bool bold = false, italic = false;
  int script = 0;  // 0 normal, 1 subscript, 2 superscript
  double size = 0;  // points; 0 when the run does not say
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

// A size item "h<points>" (digits with at most one point, up to 1638).
bool ParseSize(std::u16string_view s, double* out) {
  if (s.size() < 2 || s.size() > 12 || s[0] != u'h') return false;
  double v = 0, scale = 0;
  for (char16_t c : s.substr(1)) {
    if (c == u'.' && scale == 0) {
      scale = 1;
    } else if (c >= u'0' && c <= u'9') {
      if (scale > 0) {
        scale /= 10;
        v += (c - u'0') * scale;
      } else {
        v = v * 10 + (c - u'0');
      }
    } else {
      return false;
    }
  }
  if (!(v > 0) || v > 1638) return false;
  *out = v;
  return true;
}

// Parses "name|b%d|i%d|s%d|h%g|%d" runs (the size item may be missing) joined by ":"; a font
// name may itself hold ":".
bool ParseRuns(std::u16string_view list, std::vector<Run>* runs) {
  std::u16string pending;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t colon = list.find(u':', pos);
    if (colon == std::u16string_view::npos) colon = list.size();
    if (!pending.empty()) pending += u':';
    pending += list.substr(pos, colon - pos);
    pos = colon + 1;
    // Try to read the trailing fields: b, i, s, the size when present, and the last index.
    std::vector<std::u16string_view> parts;
    std::u16string_view p = pending;
    for (int k = 0; k < 5; ++k) {
      const std::size_t bar = p.rfind(u'|');
      if (bar == std::u16string_view::npos) break;
      parts.insert(parts.begin(), p.substr(bar + 1));
      p = p.substr(0, bar);
    }
    double size = 0;
    if (parts.size() == 5 && !ParseSize(parts[3], &size)) {
      // No size item: the first part read belongs to the name.
      std::u16string_view whole = pending;
      p = whole.substr(0, p.size() + 1 + parts[0].size());
      parts.erase(parts.begin());
    } else if (parts.size() == 5) {
      parts.erase(parts.begin() + 3);
    }
    long b, i, s, last;
    if (parts.size() == 4 && parts[0].size() > 1 && parts[0][0] == u'b' &&
        parts[1].size() > 1 && parts[1][0] == u'i' && parts[2].size() > 1 && parts[2][0] == u's' &&
        ParseInt(parts[0].substr(1), &b) && ParseInt(parts[1].substr(1), &i) &&
        ParseInt(parts[2].substr(1), &s) && ParseInt(parts[3], &last)) {
      runs->push_back(Run{std::u16string(p), b != 0, i != 0, int(s), size, last});
      pending.clear();
    } else if (colon == list.size()) {
      return false;
    }
    if (colon == list.size()) break;
  }
  return pending.empty() && !runs->empty();
}

// Appends the character at t[k] as UTF-8, as Utf16ToUtf8 would: a surrogate pair as one
// character, a lone surrogate as U+FFFD. A high surrogate that does not pair takes the unit after
// it along, on its own, so that unit is never read as a line break or an escape. Returns the
// units used.
std::size_t AppendUnit(std::u16string_view t, std::size_t k, std::size_t to, std::string& out) {
  const char16_t c = t[k];
  if (c < 0x80) {
    out += char(c);
    return 1;
  }
  std::size_t next = k;
  AppendUtf8(out, NextCodePoint(t.substr(0, to), next));
  if (next == k + 1 && c >= 0xD800 && c <= 0xDBFF && next < to) AppendUtf8(out, t[next++]);
  return next - k;
}

// Appends units [from, to) of escaped text as MTEXT: line breaks to \P; with `vertical`, a \P
// between all characters (*needBreak carries the state across runs).
void Convert(std::u16string_view t, std::size_t from, std::size_t to, bool vertical,
             bool* needBreak, std::string& out) {
  for (std::size_t k = from; k < to;) {
    const char16_t c = t[k];
    if (!vertical && c >= 0x20 && c < 0x80 && c != u'\\') {
      // A run of plain ASCII goes over as it is.
      std::size_t e = k + 1;
      while (e < to && t[e] >= 0x20 && t[e] < 0x80 && t[e] != u'\\') ++e;
      const std::size_t at = out.size();
      out.resize(at + (e - k));
      for (std::size_t i = k; i < e; ++i) out[at + (i - k)] = char(t[i]);
      k = e;
      *needBreak = true;
      continue;
    }
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && k + 1 < to && t[k + 1] == u'\n') ++k;
      ++k;
      out += "\\P";
      *needBreak = false;
      continue;
    }
    if (vertical && *needBreak) out += "\\P";
    if (c == u'\\' && k + 1 < to) {
      out += '\\';
      k += 1 + AppendUnit(t, k + 1, k + 2, out);
    } else {
      k += AppendUnit(t, k, to, out);
    }
    *needBreak = true;
  }
}

// Appends a script run: superscripts and subscripts stacked, or at 70% height.
void AppendScript(std::string_view s, int script, std::string& out) {
  if (script != 1 && script != 2) {
    out += s;
  } else if (!s.empty() && s.find_first_of("^/#;\\") == std::string_view::npos) {
    out += "\\S";
    if (script == 1) out += '^';
    out += s;
    out += script == 2 ? "^;" : ";";
  } else {
    out += "{\\H0.7x;";
    out += s;
    out += '}';
  }
}

bool FontNameUnitSafe(char16_t c) {
  return c != u';' && c != u'|' && c != u'\\' && c != u'{' && c != u'}';
}

}  // namespace

void AppendFontSwitch(std::u16string_view name, bool bold, bool italic, std::string& out) {
  bool any = false;
  for (char16_t c : name) any = any || FontNameUnitSafe(c);
  if (!any) return;
  out += "\\f";
  std::u16string clean;
  for (char16_t c : name)
    if (FontNameUnitSafe(c)) clean += c;
  for (std::size_t k = 0; k < clean.size();) k += AppendUnit(clean, k, clean.size(), out);
  out += bold ? "|b1" : "|b0";
  out += italic ? "|i1;" : "|i0;";
}

std::string FontSwitch(std::u16string_view name, bool bold, bool italic) {
  std::string out;
  AppendFontSwitch(name, bold, italic, out);
  return out;
}

void AppendCellMTextContent(const CellTexts& c, const CellLook& look, const CellTextFormat& f,
                            std::string& out) {
  const std::u16string_view t = c.text;
  const long sourceUnits = c.unitMap ? long(c.unitMap->size()) : long(t.size());
  std::vector<Run> runs;
  if (f.useFonts && !c.fontRuns.empty() && ParseRuns(c.fontRuns, &runs)) {
    long prev = -1;
    for (const Run& r : runs) {
      if (r.last <= prev || r.last >= sourceUnits) {
        runs.clear();
        break;
      }
      prev = r.last;
    }
  } else {
    runs.clear();
  }
  if (c.unitMap && !runs.empty()) {
    // Each run ends at the last of its units that the layout kept; a run it kept none of goes.
    std::vector<Run> kept;
    long best = -1, u = 0;
    for (Run& r : runs) {
      for (; u <= r.last; ++u) best = std::max(best, long((*c.unitMap)[std::size_t(u)]));
      if (best > (kept.empty() ? -1 : kept.back().last)) {
        r.last = best;
        kept.push_back(std::move(r));
      }
    }
    runs = std::move(kept);
  }
  if (look.strikethrough) out += "\\K";
  if (look.underline != excel::xlUnderlineStyleNone) out += "\\L";
  bool needBreak = false;
  if (runs.empty()) {
    // One run of the cell's own font: the common case, without a list.
    if (f.useFonts) {
      out += '{';
      if (c.fontSwitch)
        out += *c.fontSwitch;
      else
        AppendFontSwitch(c.fontName, look.bold, look.italic, out);
    }
    Convert(t, 0, t.size(), f.vertical, &needBreak, out);
    if (f.useFonts) out += '}';
  } else {
    runs.back().last = long(t.size()) - 1;  // a list that stops short: the last run goes on
    std::size_t from = 0;
    std::string seg;
    for (const Run& r : runs) {
      const std::size_t to = std::size_t(r.last + 1);
      seg.clear();
      Convert(t, from, to, f.vertical, &needBreak, seg);
      from = to;
      out += '{';
      AppendFontSwitch(r.name, r.bold, r.italic, out);
      if (r.size > 0 && look.fontSize > 0 && std::fabs(r.size - look.fontSize) > 1e-6) {
        // The MTEXT's height is the cell's size: a run of another size scales from it.
        char factor[32];
        std::snprintf(factor, sizeof factor, "\\H%.4gx;", r.size / look.fontSize);
        out += factor;
      }
      AppendScript(seg, r.script, out);
      out += '}';
    }
  }
  if (look.underline != excel::xlUnderlineStyleNone) out += "\\l";
  if (look.strikethrough) out += "\\k";
}

std::string MTextEscape(std::u16string_view text) {
  std::u16string esc;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') esc += u'\\';
    esc += c;
  }
  bool needBreak = false;
  std::string out;
  Convert(esc, 0, esc.size(), false, &needBreak, out);
  return out;
}

std::vector<std::string> PlainLines(std::u16string_view t) {
  std::vector<std::string> lines(1);
  std::u16string cur;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char16_t c = t[k];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n') ++k;
      lines.back() = Utf16ToUtf8(cur);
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
  lines.back() = Utf16ToUtf8(cur);
  return lines;
}

}  // namespace qg::companion::detail
