// Resource script parser (the language is described in rc_parser.h).
#include "platform/mfc/rc_parser.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/utf.h"

namespace mfc {

namespace {

#define QG_SYM(n) {#n, static_cast<long long>(n)}
const std::unordered_map<std::string_view, long long>& Builtins() {
  static const std::unordered_map<std::string_view, long long> table = {
      QG_SYM(WS_OVERLAPPED), QG_SYM(WS_POPUP), QG_SYM(WS_CHILD), QG_SYM(WS_MINIMIZE), QG_SYM(WS_VISIBLE),
      QG_SYM(WS_DISABLED), QG_SYM(WS_CLIPSIBLINGS), QG_SYM(WS_CLIPCHILDREN), QG_SYM(WS_MAXIMIZE),
      QG_SYM(WS_CAPTION), QG_SYM(WS_BORDER), QG_SYM(WS_DLGFRAME), QG_SYM(WS_VSCROLL), QG_SYM(WS_HSCROLL),
      QG_SYM(WS_SYSMENU), QG_SYM(WS_THICKFRAME), QG_SYM(WS_GROUP), QG_SYM(WS_TABSTOP), QG_SYM(WS_MINIMIZEBOX),
      QG_SYM(WS_MAXIMIZEBOX),
      QG_SYM(WS_EX_DLGMODALFRAME), QG_SYM(WS_EX_NOPARENTNOTIFY), QG_SYM(WS_EX_TOPMOST), QG_SYM(WS_EX_ACCEPTFILES),
      QG_SYM(WS_EX_TRANSPARENT), QG_SYM(WS_EX_TOOLWINDOW), QG_SYM(WS_EX_WINDOWEDGE), QG_SYM(WS_EX_CLIENTEDGE),
      QG_SYM(WS_EX_CONTEXTHELP), QG_SYM(WS_EX_RIGHT), QG_SYM(WS_EX_CONTROLPARENT), QG_SYM(WS_EX_STATICEDGE),
      QG_SYM(WS_EX_APPWINDOW),
      QG_SYM(DS_ABSALIGN), QG_SYM(DS_SYSMODAL), QG_SYM(DS_3DLOOK), QG_SYM(DS_FIXEDSYS), QG_SYM(DS_NOFAILCREATE),
      QG_SYM(DS_LOCALEDIT), QG_SYM(DS_SETFONT), QG_SYM(DS_MODALFRAME), QG_SYM(DS_NOIDLEMSG),
      QG_SYM(DS_SETFOREGROUND), QG_SYM(DS_CONTROL), QG_SYM(DS_CENTER), QG_SYM(DS_CENTERMOUSE),
      QG_SYM(DS_CONTEXTHELP), QG_SYM(DS_SHELLFONT),
      QG_SYM(SS_LEFT), QG_SYM(SS_CENTER), QG_SYM(SS_RIGHT), QG_SYM(SS_ICON), QG_SYM(SS_BLACKRECT),
      QG_SYM(SS_GRAYRECT), QG_SYM(SS_WHITERECT), QG_SYM(SS_BLACKFRAME), QG_SYM(SS_GRAYFRAME),
      QG_SYM(SS_WHITEFRAME), QG_SYM(SS_SIMPLE), QG_SYM(SS_LEFTNOWORDWRAP), QG_SYM(SS_BITMAP),
      QG_SYM(SS_ETCHEDHORZ), QG_SYM(SS_ETCHEDVERT), QG_SYM(SS_ETCHEDFRAME), QG_SYM(SS_NOPREFIX),
      QG_SYM(SS_NOTIFY), QG_SYM(SS_CENTERIMAGE), QG_SYM(SS_SUNKEN), QG_SYM(SS_ENDELLIPSIS),
      QG_SYM(SS_PATHELLIPSIS), QG_SYM(SS_WORDELLIPSIS),
      QG_SYM(BS_PUSHBUTTON), QG_SYM(BS_DEFPUSHBUTTON), QG_SYM(BS_CHECKBOX), QG_SYM(BS_AUTOCHECKBOX),
      QG_SYM(BS_RADIOBUTTON), QG_SYM(BS_3STATE), QG_SYM(BS_AUTO3STATE), QG_SYM(BS_GROUPBOX),
      QG_SYM(BS_USERBUTTON), QG_SYM(BS_AUTORADIOBUTTON), QG_SYM(BS_PUSHBOX), QG_SYM(BS_OWNERDRAW),
      QG_SYM(BS_LEFTTEXT), QG_SYM(BS_ICON), QG_SYM(BS_BITMAP), QG_SYM(BS_LEFT), QG_SYM(BS_RIGHT),
      QG_SYM(BS_CENTER), QG_SYM(BS_TOP), QG_SYM(BS_BOTTOM), QG_SYM(BS_VCENTER), QG_SYM(BS_PUSHLIKE),
      QG_SYM(BS_MULTILINE), QG_SYM(BS_NOTIFY), QG_SYM(BS_FLAT),
      QG_SYM(ES_LEFT), QG_SYM(ES_CENTER), QG_SYM(ES_RIGHT), QG_SYM(ES_MULTILINE), QG_SYM(ES_UPPERCASE),
      QG_SYM(ES_LOWERCASE), QG_SYM(ES_PASSWORD), QG_SYM(ES_AUTOVSCROLL), QG_SYM(ES_AUTOHSCROLL),
      QG_SYM(ES_NOHIDESEL), QG_SYM(ES_OEMCONVERT), QG_SYM(ES_READONLY), QG_SYM(ES_WANTRETURN),
      QG_SYM(ES_NUMBER),
      QG_SYM(CBS_SIMPLE), QG_SYM(CBS_DROPDOWN), QG_SYM(CBS_DROPDOWNLIST), QG_SYM(CBS_OWNERDRAWFIXED),
      QG_SYM(CBS_OWNERDRAWVARIABLE), QG_SYM(CBS_AUTOHSCROLL), QG_SYM(CBS_OEMCONVERT), QG_SYM(CBS_SORT),
      QG_SYM(CBS_HASSTRINGS), QG_SYM(CBS_NOINTEGRALHEIGHT), QG_SYM(CBS_DISABLENOSCROLL),
      QG_SYM(CBS_UPPERCASE), QG_SYM(CBS_LOWERCASE),
      QG_SYM(LBS_NOTIFY), QG_SYM(LBS_SORT), QG_SYM(LBS_NOREDRAW), QG_SYM(LBS_MULTIPLESEL),
      QG_SYM(LBS_OWNERDRAWFIXED), QG_SYM(LBS_OWNERDRAWVARIABLE), QG_SYM(LBS_HASSTRINGS),
      QG_SYM(LBS_USETABSTOPS), QG_SYM(LBS_NOINTEGRALHEIGHT), QG_SYM(LBS_MULTICOLUMN),
      QG_SYM(LBS_WANTKEYBOARDINPUT), QG_SYM(LBS_EXTENDEDSEL), QG_SYM(LBS_DISABLENOSCROLL),
      QG_SYM(LBS_NODATA), QG_SYM(LBS_NOSEL), QG_SYM(LBS_STANDARD),
      QG_SYM(SBS_HORZ), QG_SYM(SBS_VERT), QG_SYM(PBS_SMOOTH), QG_SYM(PBS_VERTICAL), QG_SYM(PBS_MARQUEE),
      QG_SYM(UDS_WRAP), QG_SYM(UDS_SETBUDDYINT), QG_SYM(UDS_ALIGNRIGHT), QG_SYM(UDS_ALIGNLEFT),
      QG_SYM(UDS_AUTOBUDDY), QG_SYM(UDS_ARROWKEYS), QG_SYM(UDS_HORZ), QG_SYM(UDS_NOTHOUSANDS),
      QG_SYM(IDOK), QG_SYM(IDCANCEL), QG_SYM(IDABORT), QG_SYM(IDRETRY), QG_SYM(IDIGNORE), QG_SYM(IDYES),
      QG_SYM(IDNO), QG_SYM(IDCLOSE), QG_SYM(IDHELP), QG_SYM(IDC_STATIC),
      {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_JAPANESE", 0x11},
      {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_ENGLISH_US", 0x01},
  };
  return table;
}
#undef QG_SYM

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;     // identifier or punctuation
  std::u16string str;   // decoded string literal
  long long number = 0;
  int line = 0;
};

struct Control {
  const char* keyword;
  const char16_t* className;
  DWORD style;
  bool hasText;
};

const Control kControls[] = {
    {"LTEXT", u"Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", u"Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", u"Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", u"Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBOX", u"Button", BS_PUSHBOX | WS_TABSTOP, true},
    {"CHECKBOX", u"Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", u"Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", u"Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", u"Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", u"Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", u"Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", u"Button", BS_GROUPBOX, true},
    {"EDITTEXT", u"Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", u"ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
    {"LISTBOX", u"ListBox", LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", u"ScrollBar", SBS_HORZ, false},
};

// Canonical Win32 class names for the class words a CONTROL statement may use.
std::u16string CanonicalClass(const std::u16string& c) {
  static const char16_t* known[] = {u"Static", u"Button", u"Edit", u"ComboBox", u"ListBox", u"ScrollBar",
                                    u"msctls_progress32", u"msctls_updown32", u"msctls_trackbar32",
                                    u"SysListView32", u"SysTreeView32", u"SysTabControl32"};
  for (const char16_t* k : known) {
    std::u16string_view kv(k);
    if (kv.size() == c.size() && std::equal(kv.begin(), kv.end(), c.begin(), [](char16_t a, char16_t b) {
          auto low = [](char16_t x) { return (x >= u'A' && x <= u'Z') ? static_cast<char16_t>(x + 32) : x; };
          return low(a) == low(b);
        }))
      return std::u16string(kv);
  }
  return c;
}

class Parser {
 public:
  Parser(std::string_view text, const std::string& file, const ResourceFileResolver& resolve, std::vector<ResourceSet>& sets)
      : m_text(text), m_file(file), m_resolve(resolve), m_sets(sets) {}

  bool Run(std::string& error) {
    if (!Next() || !ParseTop()) {
      error = m_error;
      return false;
    }
    return true;
  }

 private:
  // ---- errors
  bool Fail(const std::string& message) { return FailAt(m_tok.line ? m_tok.line : m_line, message); }
  bool FailAt(int line, const std::string& message) {
    if (m_error.empty()) m_error = m_file + ":" + std::to_string(line) + ": " + message;
    return false;
  }
  std::string Describe() const {
    switch (m_tok.kind) {
      case Tok::End: return "end of file";
      case Tok::String: return "a string";
      case Tok::Number: return "the number " + std::to_string(m_tok.number);
      default: return "'" + m_tok.text + "'";
    }
  }

  // ---- lexer
  bool SkipSpaceAndComments() {
    for (;;) {
      while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                       m_text[m_pos] == '\n' || m_text[m_pos] == '\f' || m_text[m_pos] == '\v')) {
        if (m_text[m_pos] == '\n') {
          ++m_line;
          m_lineStart = true;
        }
        ++m_pos;
      }
      if (m_text.substr(m_pos, 3) == "\xEF\xBB\xBF") {  // a UTF-8 byte order mark
        m_pos += 3;
        continue;
      }
      if (m_text.substr(m_pos, 2) == "//") {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
        continue;
      }
      if (m_text.substr(m_pos, 2) == "/*") {
        const auto close = m_text.find("*/", m_pos + 2);
        if (close == std::string_view::npos) return Fail("comment not closed");
        m_line += static_cast<int>(std::count(m_text.begin() + m_pos, m_text.begin() + close, '\n'));
        m_pos = close + 2;
        continue;
      }
      if (m_lineStart && m_pos < m_text.size() && m_text[m_pos] == '#') {
        if (!Directive()) return false;
        continue;
      }
      return true;
    }
  }

  bool Directive() {
    const int line = m_line;
    auto eol = m_text.find('\n', m_pos);
    if (eol == std::string_view::npos) eol = m_text.size();
    std::string lineText(m_text.substr(m_pos + 1, eol - m_pos - 1));
    m_pos = eol;
    // Strip a trailing // comment.
    if (auto c = lineText.find("//"); c != std::string::npos) lineText.resize(c);
    auto words = [&]() {
      std::vector<std::string> w;
      std::size_t i = 0;
      while (i < lineText.size()) {
        while (i < lineText.size() && (lineText[i] == ' ' || lineText[i] == '\t' || lineText[i] == '\r')) ++i;
        std::size_t j = i;
        if (j < lineText.size() && lineText[j] == '"') {
          j = lineText.find('"', i + 1);
          j = j == std::string::npos ? lineText.size() : j + 1;
        } else {
          while (j < lineText.size() && lineText[j] != ' ' && lineText[j] != '\t' && lineText[j] != '\r') ++j;
        }
        if (j > i) w.push_back(lineText.substr(i, j - i));
        i = j;
      }
      return w;
    }();
    auto fail = [&](const std::string& m) {
      if (m_error.empty()) m_error = m_file + ":" + std::to_string(line) + ": " + m;
      return false;
    };
    if (words.empty()) return true;
    const std::string& d = words[0];
    if (d == "pragma") return true;
    if (d == "define") {
      if (words.size() < 2) return fail("#define without a name");
      if (words.size() < 3) return true;  // a flag without a value
      std::string v = words[2];
      while (!v.empty() && v.front() == '(') v.erase(0, 1);
      while (!v.empty() && v.back() == ')') v.pop_back();
      char* end = nullptr;
      const long long n = std::strtoll(v.c_str(), &end, 0);
      if (end && end != v.c_str() && (*end == 0 || *end == 'L' || *end == 'U' || *end == 'u' || *end == 'l')) {
        m_defines[words[1]] = n;
      } else if (auto known = Symbol(v)) {
        m_defines[words[1]] = *known;
      }
      return true;  // defines of other kinds (strings, expressions) are not for resources
    }
    if (d == "undef") {
      if (words.size() >= 2) m_defines.erase(words[1]);
      return true;
    }
    if (d == "include") {
      if (words.size() < 2) return fail("#include without a file");
      const std::string& f = words[1];
      if (f.size() >= 2 && f.front() == '<') return true;  // system headers: nothing for us
      if (f.size() < 2 || f.front() != '"' || f.back() != '"') return fail("#include needs a quoted file name");
      std::string resolved, content;
      if (!m_resolve || !m_resolve(m_file, f.substr(1, f.size() - 2), resolved, content))
        return fail("cannot find included file " + f);
      if (++m_depth > 8) return fail("#include nested too deeply");
      std::vector<ResourceSet> scratch;
      Parser inner(content, resolved, m_resolve, scratch);
      inner.m_defines = m_defines;
      inner.m_depth = m_depth;
      std::string err;
      if (!inner.Run(err)) {
        m_error = err;
        return false;
      }
      for (auto& [k, v] : inner.m_defines) m_defines[k] = v;
      for (auto& s : scratch) {
        if (!s.strings.empty() || !s.dialogs.empty() || !s.menus.empty() || !s.binaries.empty())
          return fail("included file " + resolved + " defines resources; include only headers");
      }
      --m_depth;
      return true;
    }
    return fail("unsupported directive #" + d);
  }

  bool Next() {
    if (!SkipSpaceAndComments()) return false;
    m_lineStart = false;
    m_tok = Token{};
    m_tok.line = m_line;
    if (m_pos >= m_text.size()) {
      m_tok.kind = Tok::End;
      return true;
    }
    const char c = m_text[m_pos];
    if ((c == 'L' || c == 'u') && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
      ++m_pos;
      return LexString();
    }
    if (c == '"') return LexString();
    if (c >= '0' && c <= '9') {
      const std::string rest(m_text.substr(m_pos, 24));
      char* end = nullptr;
      const long long n = std::strtoll(rest.c_str(), &end, 0);
      std::size_t used = static_cast<std::size_t>(end - rest.c_str());
      while (used < rest.size() && (rest[used] == 'L' || rest[used] == 'l' || rest[used] == 'U' || rest[used] == 'u')) ++used;
      if (used < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[used])) || rest[used] == '_')) {
        // A word that starts with a digit (a GUID-like name without quotes) is a name.
        std::size_t j = m_pos;
        while (j < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[j])) || m_text[j] == '_')) ++j;
        m_tok.kind = Tok::Ident;
        m_tok.text = std::string(m_text.substr(m_pos, j - m_pos));
        m_pos = j;
        return true;
      }
      m_tok.kind = Tok::Number;
      m_tok.number = n;
      m_pos += used;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = m_pos;
      while (j < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[j])) || m_text[j] == '_')) ++j;
      m_tok.kind = Tok::Ident;
      m_tok.text = std::string(m_text.substr(m_pos, j - m_pos));
      m_pos = j;
      return true;
    }
    m_tok.kind = Tok::Punct;
    m_tok.text = std::string(1, c);
    ++m_pos;
    return true;
  }

  bool LexString() {
    ++m_pos;  // opening quote
    std::string bytes;
    for (;;) {
      if (m_pos >= m_text.size() || m_text[m_pos] == '\n') return Fail("string not closed");
      const char c = m_text[m_pos++];
      if (c == '"') {
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
          bytes += '"';
          ++m_pos;
          continue;
        }
        break;
      }
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (m_pos >= m_text.size()) return Fail("string not closed");
      const char e = m_text[m_pos++];
      switch (e) {
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'a': bytes += '\a'; break;
        case '0': bytes += '\0'; break;
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'x': case 'X': {
          unsigned v = 0;
          int digits = 0;
          while (digits < 4 && m_pos < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            const char h = m_text[m_pos++];
            v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
            ++digits;
          }
          if (digits == 0) return Fail("\\x without hex digits");
          // Encode the code unit as UTF-8 so that it survives the conversion below.
          std::u16string one(1, static_cast<char16_t>(v));
          bytes += Utf16ToUtf8(one);
          break;
        }
        default: bytes += '\\'; bytes += e; break;
      }
    }
    m_tok.kind = Tok::String;
    m_tok.str = Utf8ToUtf16(bytes);
    return true;
  }

  // ---- helpers
  bool IsWord(const char* w) const {
    if (m_tok.kind != Tok::Ident) return false;
    const std::string& t = m_tok.text;
    const std::size_t n = std::char_traits<char>::length(w);
    if (t.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(t[i])) != w[i]) return false;
    return true;
  }
  bool IsPunct(char c) const { return m_tok.kind == Tok::Punct && m_tok.text[0] == c; }
  bool IsBegin() const { return IsWord("BEGIN") || IsPunct('{'); }
  bool IsEnd() const { return IsWord("END") || IsPunct('}'); }
  bool ExpectBegin() { return IsBegin() ? Next() : Fail("expected BEGIN, found " + Describe()); }
  bool SkipComma() { return IsPunct(',') ? Next() : true; }
  bool ExpectComma() { return IsPunct(',') ? Next() : Fail("expected ',', found " + Describe()); }

  std::optional<long long> Symbol(const std::string& name) const {
    if (auto it = m_defines.find(name); it != m_defines.end()) return it->second;
    long long v = 0;
    if (LookupBuiltinSymbol(name, v)) return v;
    return std::nullopt;
  }

  // term := NOT term | ~ term | - term | number | symbol | ( expr )
  bool Term(long long& set, long long& cleared, bool allowNot) {
    if (IsWord("NOT")) {
      if (!allowNot) return Fail("NOT is only allowed in styles");
      if (!Next()) return false;
      long long s = 0, c = 0;
      if (!Term(s, c, allowNot)) return false;
      cleared |= s;
      return true;
    }
    if (IsPunct('~') || IsPunct('-')) {
      const bool neg = IsPunct('-');
      if (!Next()) return false;
      long long s = 0, c = 0;
      if (!Term(s, c, false)) return false;
      set = neg ? -s : ~s;
      return true;
    }
    if (IsPunct('(')) {
      if (!Next()) return false;
      if (!Expr(set, cleared, allowNot)) return false;
      if (!IsPunct(')')) return Fail("expected ')', found " + Describe());
      return Next();
    }
    if (m_tok.kind == Tok::Number) {
      set = m_tok.number;
      return Next();
    }
    if (m_tok.kind == Tok::Ident) {
      auto v = Symbol(m_tok.text);
      if (!v) return Fail("unknown symbol " + m_tok.text);
      set = *v;
      return Next();
    }
    return Fail("expected a number, found " + Describe());
  }

  bool Expr(long long& set, long long& cleared, bool allowNot) {
    if (!Term(set, cleared, allowNot)) return false;
    while (IsPunct('|') || IsPunct('+') || IsPunct('-')) {
      const char op = m_tok.text[0];
      if (!Next()) return false;
      long long s = 0, c = 0;
      if (!Term(s, c, allowNot)) return false;
      set = op == '|' ? (set | s) : op == '+' ? set + s : set - s;
      cleared |= c;
    }
    return true;
  }

  bool Int(long long& v) {
    long long cleared = 0;
    v = 0;
    return Expr(v, cleared, false);
  }
  bool Int(int& v) {
    long long n = 0;
    if (!Int(n)) return false;
    v = static_cast<int>(n);
    return true;
  }
  bool Style(DWORD& style) {
    long long set = 0, cleared = 0;
    if (!Expr(set, cleared, true)) return false;
    style = (style | static_cast<DWORD>(set)) & ~static_cast<DWORD>(cleared);
    return true;
  }
  bool String(std::u16string& s) {
    if (m_tok.kind != Tok::String) return Fail("expected a string, found " + Describe());
    s = m_tok.str;
    if (!Next()) return false;
    while (m_tok.kind == Tok::String) {  // adjacent literals join
      s += m_tok.str;
      if (!Next()) return false;
    }
    return true;
  }

  ResourceSet& Set() {
    for (auto& s : m_sets)
      if (s.language == m_language) return s;
    m_sets.push_back(ResourceSet{});
    m_sets.back().language = m_language;
    return m_sets.back();
  }

  // ---- statements
  bool ParseTop() {
    while (m_tok.kind != Tok::End) {
      if (IsWord("LANGUAGE")) {
        if (!Next() || !Language()) return false;
      } else if (IsWord("STRINGTABLE")) {
        if (!Next() || !StringTable()) return false;
      } else if (!Resource()) {
        return false;
      }
    }
    return true;
  }

  bool Language() {
    long long primary = 0;
    if (!Int(primary)) return false;
    if (IsPunct(',')) {
      long long sub = 0;
      if (!Next() || !Int(sub)) return false;
      primary = primary | (sub << 10);
    }
    if (primary <= 0 || primary > 0xFFFF) return Fail("bad language " + std::to_string(primary));
    m_language = static_cast<LANGID>(primary);
    return true;
  }

  bool StringTable() {
    // Optional statements before BEGIN (LANGUAGE, CHARACTERISTICS, VERSION) are accepted.
    while (!IsBegin()) {
      if (IsWord("LANGUAGE")) {
        if (!Next() || !Language()) return false;
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        long long ignored;
        if (!Next() || !Int(ignored)) return false;
      } else {
        return Fail("expected BEGIN, found " + Describe());
      }
    }
    if (!Next()) return false;
    ResourceSet& set = Set();
    while (!IsEnd()) {
      if (m_tok.kind == Tok::End) return Fail("STRINGTABLE not closed");
      const int line = m_tok.line;
      long long id = 0;
      if (!Int(id)) return false;
      if (id < 0 || id > 0xFFFF) return FailAt(line, "string id out of range: " + std::to_string(id));
      if (!SkipComma()) return false;
      std::u16string text;
      if (!String(text)) return false;
      if (!set.strings.emplace(static_cast<UINT>(id), text).second)
        return FailAt(line, "string " + std::to_string(id) + " defined twice");
    }
    return Next();
  }

  bool Name(ResourceName& name) {
    if (m_tok.kind == Tok::Number) {
      if (m_tok.number < 0 || m_tok.number > 0xFFFF) return Fail("resource id out of range");
      name = ResourceName(static_cast<UINT>(m_tok.number));
      return Next();
    }
    if (m_tok.kind == Tok::String) {
      name = ResourceName(m_tok.str);
      return Next();
    }
    if (m_tok.kind == Tok::Ident) {
      if (auto v = m_defines.find(m_tok.text); v != m_defines.end()) {
        name = ResourceName(static_cast<UINT>(v->second & 0xFFFF));
        name.symbol = Utf8ToUtf16(m_tok.text);
      } else {
        name = ResourceName(Utf8ToUtf16(m_tok.text));
      }
      return Next();
    }
    return Fail("expected a resource name, found " + Describe());
  }

  bool Resource() {
    ResourceName name;
    if (!Name(name)) return false;
    if (IsWord("DIALOG") || IsWord("DIALOGEX")) return Next() && Dialog(name);
    if (IsWord("MENU") || IsWord("MENUEX")) return Next() && Menu(name);
    std::u16string type;
    if (m_tok.kind == Tok::Ident) {
      for (char ch : m_tok.text) type += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(ch)));
    } else if (m_tok.kind == Tok::String) {
      for (char16_t ch : m_tok.str) type += (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
    } else {
      return Fail("expected a resource type after " + Utf16ToUtf8(name.ToString()) + ", found " + Describe());
    }
    if (!Next()) return false;
    if (m_tok.kind != Tok::String) return Fail("expected the file of the " + Utf16ToUtf8(type) + " resource");
    const std::string file = Utf16ToUtf8(m_tok.str);
    std::string resolved, content;
    if (!m_resolve || !m_resolve(m_file, file, resolved, content)) return Fail("cannot find file \"" + file + "\"");
    BinaryResource bin;
    bin.name = name;
    bin.type = type;
    bin.language = m_language;
    bin.bytes.assign(content.begin(), content.end());
    for (const auto& b : Set().binaries)
      if (b.type == bin.type && b.name.Matches(name) && name.Matches(b.name))
        return Fail("resource " + Utf16ToUtf8(name.ToString()) + " defined twice");
    Set().binaries.push_back(std::move(bin));
    return Next();
  }

  bool Dialog(const ResourceName& name) {
    DialogTemplate d;
    d.name = name;
    d.language = m_language;
    if (!Int(d.x) || !ExpectComma() || !Int(d.y) || !ExpectComma() || !Int(d.cx) || !ExpectComma() || !Int(d.cy))
      return false;
    if (IsPunct(',')) {  // help id
      long long ignored;
      if (!Next() || !Int(ignored)) return false;
    }
    bool styled = false;
    bool captioned = false;
    bool font = false;
    while (!IsBegin()) {
      if (IsWord("STYLE")) {
        d.style = 0;
        if (!Next() || !Style(d.style)) return false;
        styled = true;
      } else if (IsWord("EXSTYLE")) {
        if (!Next() || !Style(d.exStyle)) return false;
      } else if (IsWord("CAPTION")) {
        if (!Next() || !String(d.caption)) return false;
        captioned = true;
      } else if (IsWord("FONT")) {
        if (!Next() || !Int(d.fontSize) || !ExpectComma() || !String(d.fontFace)) return false;
        font = true;
        for (int extra = 0; extra < 3 && IsPunct(','); ++extra) {
          long long ignored;
          if (!Next() || !Int(ignored)) return false;
        }
      } else if (IsWord("LANGUAGE")) {
        const LANGID saved = m_language;
        if (!Next() || !Language()) return false;
        d.language = m_language;
        m_language = saved;
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        long long ignored;
        if (!Next() || !Int(ignored)) return false;
      } else if (IsWord("MENU") || IsWord("CLASS")) {
        ResourceName ignored;
        if (!Next() || !Name(ignored)) return false;
      } else {
        return Fail("unexpected " + Describe() + " in dialog " + Utf16ToUtf8(name.ToString()));
      }
    }
    if (!styled) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (captioned) d.style |= WS_CAPTION;
    if (font) d.style |= DS_SETFONT;
    if (!Next()) return false;
    while (!IsEnd()) {
      if (m_tok.kind == Tok::End) return Fail("dialog " + Utf16ToUtf8(name.ToString()) + " not closed");
      if (!DialogItem(d)) return false;
    }
    const LANGID saved = m_language;
    m_language = d.language;
    ResourceSet& set = Set();
    m_language = saved;
    for (const auto& other : set.dialogs)
      if (other.name.Matches(name) && name.Matches(other.name))
        return Fail("dialog " + Utf16ToUtf8(name.ToString()) + " defined twice");
    set.dialogs.push_back(std::move(d));
    return Next();
  }

  bool Rect(DialogControl& c) {
    return Int(c.x) && ExpectComma() && Int(c.y) && ExpectComma() && Int(c.cx) && ExpectComma() && Int(c.cy);
  }

  bool DialogItem(DialogTemplate& d) {
    if (m_tok.kind != Tok::Ident) return Fail("expected a control, found " + Describe());
    DialogControl c;
    if (IsWord("ITEMS")) {
      int id = 0;
      if (!Next() || !Int(id)) return false;
      DialogControl* target = nullptr;
      for (auto& existing : d.controls)
        if (existing.id == id) target = &existing;
      if (!target) return Fail("ITEMS for control " + std::to_string(id) + ", which is not defined above");
      while (IsPunct(',')) {
        std::u16string item;
        if (!Next() || !String(item)) return false;
        target->items.push_back(std::move(item));
      }
      return true;
    }
    if (IsWord("CONTROL")) {
      if (!Next()) return false;
      if (m_tok.kind == Tok::String) {
        if (!String(c.text)) return false;
      } else {
        long long n = 0;  // an icon or bitmap id in place of the text
        if (!Int(n)) return false;
        c.text = Utf8ToUtf16(std::to_string(n));
      }
      if (!ExpectComma() || !Int(c.id) || !ExpectComma()) return false;
      if (m_tok.kind == Tok::String) {
        c.className = CanonicalClass(m_tok.str);
      } else if (m_tok.kind == Tok::Ident) {
        c.className = CanonicalClass(Utf8ToUtf16(m_tok.text));
      } else {
        return Fail("expected a control class, found " + Describe());
      }
      if (!Next() || !ExpectComma()) return false;
      c.style = WS_CHILD | WS_VISIBLE;
      if (!Style(c.style) || !ExpectComma() || !Rect(c)) return false;
      if (IsPunct(',') && (!Next() || !Style(c.exStyle))) return false;
      d.controls.push_back(std::move(c));
      return true;
    }
    const Control* kind = nullptr;
    for (const auto& k : kControls)
      if (IsWord(k.keyword)) kind = &k;
    if (!kind) return Fail("unknown control " + m_tok.text);
    if (!Next()) return false;
    if (kind->hasText && (!String(c.text) || !ExpectComma())) return false;
    c.className = kind->className;
    c.style = WS_CHILD | WS_VISIBLE | kind->style;
    if (!Int(c.id) || !ExpectComma() || !Rect(c)) return false;
    if (IsPunct(',')) {
      long long set = 0, cleared = 0;
      if (!Next() || !Expr(set, cleared, true)) return false;
      // A combo box's type (CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST, the low two bits) is one
      // value, not flags: a type written replaces the default CBS_SIMPLE rather than joining it
      // (CBS_SIMPLE | CBS_DROPDOWN would be CBS_DROPDOWNLIST).
      if (c.className == u"ComboBox" && (set & 0x3)) c.style &= ~static_cast<DWORD>(0x3);
      c.style = (c.style | static_cast<DWORD>(set)) & ~static_cast<DWORD>(cleared);
      if (IsPunct(',') && (!Next() || !Style(c.exStyle))) return false;
    }
    d.controls.push_back(std::move(c));
    return true;
  }

  bool Menu(const ResourceName& name) {
    MenuTemplate m;
    m.name = name;
    m.language = m_language;
    while (!IsBegin()) {
      if (IsWord("LANGUAGE")) {
        const LANGID saved = m_language;
        if (!Next() || !Language()) return false;
        m.language = m_language;
        m_language = saved;
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        long long ignored;
        if (!Next() || !Int(ignored)) return false;
      } else {
        return Fail("expected BEGIN, found " + Describe());
      }
    }
    if (!Next() || !MenuItems(m.items, 0)) return false;
    const LANGID saved = m_language;
    m_language = m.language;
    ResourceSet& set = Set();
    m_language = saved;
    set.menus.push_back(std::move(m));
    return true;
  }

  // Reads items up to and including END.
  bool MenuItems(std::vector<MenuItem>& items, int depth) {
    if (depth > 8) return Fail("menu nested too deeply");
    while (!IsEnd()) {
      if (m_tok.kind == Tok::End) return Fail("menu not closed");
      MenuItem item;
      if (IsWord("MENUITEM")) {
        if (!Next()) return false;
        if (IsWord("SEPARATOR")) {
          item.separator = true;
          if (!Next()) return false;
        } else {
          if (!String(item.text) || !ExpectComma()) return false;
          long long id = 0;
          if (!Int(id)) return false;
          item.id = static_cast<UINT>(id);
          while (IsPunct(',') || IsPunct('|')) {
            if (!Next()) return false;
            if (!MenuOption(item)) return false;
          }
        }
      } else if (IsWord("POPUP")) {
        if (!Next() || !String(item.text)) return false;
        while (IsPunct(',') || IsPunct('|')) {
          if (!Next() || !MenuOption(item)) return false;
        }
        if (!ExpectBegin() || !MenuItems(item.children, depth + 1)) return false;
      } else {
        return Fail("expected MENUITEM or POPUP, found " + Describe());
      }
      items.push_back(std::move(item));
    }
    return Next();
  }

  bool MenuOption(MenuItem& item) {
    if (IsWord("GRAYED") || IsWord("INACTIVE")) item.grayed = true;
    else if (IsWord("CHECKED")) item.checked = true;
    else if (IsWord("MENUBARBREAK") || IsWord("MENUBREAK") || IsWord("HELP")) {
    } else return Fail("unknown menu option " + Describe());
    return Next();
  }

  std::string_view m_text;
  std::string m_file;
  const ResourceFileResolver& m_resolve;
  std::vector<ResourceSet>& m_sets;
  std::map<std::string, long long> m_defines;
  std::size_t m_pos = 0;
  int m_line = 1;
  bool m_lineStart = true;
  int m_depth = 0;
  LANGID m_language = LANGID_ENGLISH_US;
  Token m_tok;
  std::string m_error;
};

}  // namespace

bool LookupBuiltinSymbol(std::string_view name, long long& value) {
  const auto& t = Builtins();
  auto it = t.find(name);
  if (it == t.end()) return false;
  value = it->second;
  return true;
}

std::string JoinResourcePath(const std::string& fromFile, const std::string& name) {
  std::string joined;
  const auto slash = fromFile.rfind('/');
  if (!name.empty() && name[0] != '/' && slash != std::string::npos) joined = fromFile.substr(0, slash + 1);
  joined += name;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    auto j = joined.find_first_of("/\\", i);
    if (j == std::string::npos) j = joined.size();
    const std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

bool ParseResourceScript(std::string_view text, const std::string& fileName, const ResourceFileResolver& resolve,
                         std::vector<ResourceSet>& sets, std::string& error) {
  Parser p(text, fileName, resolve, sets);
  return p.Run(error);
}

}  // namespace mfc
