#include "host/formula/canonical.h"

#include "host/formula/shape.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

// Whether the text may differ from its canonical form: a lower-case ASCII letter or a "_"
// outside text constants, quoted sheet names and brackets (where "'" escapes a character).
bool MayChange(std::u16string_view s) {
  char16_t quote = 0;
  int brackets = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again: the same state
    } else if (brackets) {
      if (c == u'\'') ++i;
      else if (c == u'[') ++brackets;
      else if (c == u']') --brackets;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'[') {
      brackets = 1;
    } else if ((c >= u'a' && c <= u'z') || c == u'_') {
      return true;
    }
  }
  return false;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && CompareTextNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

void AppendUpperAscii(std::u16string_view s, std::u16string* out) {
  for (char16_t c : s) out->push_back(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
}

void AppendToken(std::u16string_view text, const FormulaShape& shape, const Token& t, std::u16string* out) {
  const std::u16string_view src = text.substr(t.pos, t.end - t.pos);
  switch (t.kind) {
    case Tok::Ref: {
      // The reference follows the last "!": a sheet name may hold one, a reference never does.
      const size_t bang = src.rfind(u'!');
      const size_t split = bang == std::u16string_view::npos ? 0 : bang + 1;
      out->append(src.substr(0, split));
      AppendUpperAscii(src.substr(split), out);
      return;
    }
    case Tok::Func: {
      std::u16string_view name = shape.text(t);  // upper case already
      for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::u16string_view prefix : {u"_XLFN.", u"_XLWS.", u"_XLUDF."}) {
          if (name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
            stripped = true;
          }
        }
      }
      out->append(name);
      out->append(src.substr(shape.text(t).size()));  // the "("
      return;
    }
    case Tok::Name:
      out->append(StartsWithNoCase(src, u"_xlpm.") ? src.substr(6) : src);
      return;
    case Tok::Bool:
      out->append(t.boolean ? u"TRUE" : u"FALSE");
      return;
    case Tok::Error:
      // An error value; a number too large for a cell (1E+400) reads as #NUM! but stays.
      out->append(src.starts_with(u'#') ? ErrorText(t.error) : src);
      return;
    default:
      out->append(src);
      return;
  }
}

std::u16string Render(std::u16string_view text) {
  thread_local FormulaShape shape;  // its buffers serve one text after another
  LexFormula(text, &shape, LexMode::kRender);
  std::u16string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Token& t : shape.tokens) {
    if (t.kind == Tok::End) break;
    out.append(text.substr(copied, t.pos - copied));
    AppendToken(text, shape, t, &out);
    copied = t.end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::u16string CanonicalFormulaText(std::u16string_view stored) {
  if (!MayChange(stored)) return std::u16string(stored);
  thread_local std::u16string lastStored, lastCanonical;
  if (stored != lastStored) {
    lastCanonical = Render(stored);
    lastStored.assign(stored);
  }
  return lastCanonical;
}

}  // namespace qg::formula
