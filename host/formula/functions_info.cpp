// Information functions: ISBLANK, ISERROR, ISERR, ISNA, ISNUMBER, ISTEXT, ISNONTEXT, ISLOGICAL,
// ISREF, ISEVEN, ISODD, ISFORMULA, NA, N, T, CELL, and SINGLE (the "@" of newer Excel, which
// files store as _xlfn.SINGLE).
#include <cmath>
#include <vector>

#include "host/formula/function_util.h"
#include "host/formula/functions.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

// ISBLANK is true for a blank cell only: a cell holding "" is not blank.
Operand FnIsBlank(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_empty()); }
Operand FnIsError(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_error()); }
Operand FnIsErr(Evaluator&, std::span<Operand> a) {
  return Value::Bool(a[0].value.is_error() && a[0].value.error() != ErrorCode::NA);
}
Operand FnIsNa(Evaluator&, std::span<Operand> a) {
  return Value::Bool(a[0].value.is_error() && a[0].value.error() == ErrorCode::NA);
}
Operand FnIsNumber(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_number()); }
Operand FnIsText(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_string()); }
Operand FnIsNonText(Evaluator&, std::span<Operand> a) { return Value::Bool(!a[0].value.is_string()); }
Operand FnIsLogical(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].value.is_bool()); }
Operand FnIsRef(Evaluator&, std::span<Operand> a) { return Value::Bool(a[0].is_ref); }

Operand Parity(Evaluator& ev, std::span<Operand> a, bool even) {
  double x;
  Value err;
  if (!GetNumber(ev, a[0], &x, &err)) return err;
  const bool isEven = std::fmod(std::trunc(std::fabs(x)), 2.0) == 0;
  return Value::Bool(isEven == even);
}
Operand FnIsEven(Evaluator& ev, std::span<Operand> a) { return Parity(ev, a, true); }
Operand FnIsOdd(Evaluator& ev, std::span<Operand> a) { return Parity(ev, a, false); }

Operand FnNa(Evaluator&, std::span<Operand>) { return Value::Error(ErrorCode::NA); }

// N(value): a number as it is (dates are numbers), TRUE 1, FALSE 0, an error as it is, anything
// else 0.
Operand FnN(Evaluator&, std::span<Operand> a) {
  const Value& v = a[0].value;
  if (v.is_number() || v.is_error()) return v;
  if (v.is_bool()) return Value::Number(v.boolean() ? 1 : 0);
  return Value::Number(0);
}

// T(value): text as it is, an error as it is, anything else "".
Operand FnT(Evaluator&, std::span<Operand> a) {
  const Value& v = a[0].value;
  if (v.is_string() || v.is_error()) return v;
  return Value::String(u"");
}

// ISFORMULA(reference): whether the reference's first cell holds a formula; #VALUE! for what
// is no reference.
Operand FnIsFormula(Evaluator& ev, std::span<Operand> a) {
  if (!a[0].is_ref) return a[0].value.is_error() ? a[0].value : Value::Error(ErrorCode::Value);
  const Area& ar = a[0].ref.first;
  return Value::Bool(ev.context().HasFormula(ar.sheet, ar.row1, ar.col1));
}

// SINGLE(value), the implicit intersection operator "@": a reference gives its cell in the
// active cell's row or column, an array its first element.
Operand FnSingle(Evaluator& ev, std::span<Operand> a) {
  if (a[0].is_ref) {
    if (a[0].ref.area_count() == 1 && a[0].ref.first.single_cell()) return a[0];
    return ev.Intersect(a[0].ref);
  }
  if (a[0].value.is_array()) return a[0].value.array().at(0, 0);
  return a[0].value;
}

// --- CELL -----------------------------------------------------------------------------------

// The sections of a number format code, split at ";" outside quotes, brackets and escapes.
std::vector<std::u16string_view> FormatSections(std::u16string_view code) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const char16_t c = code[i];
    if (c == u'"') {
      while (++i < code.size() && code[i] != u'"') {
      }
    } else if (c == u'[') {
      while (++i < code.size() && code[i] != u']') {
      }
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (c == u';') {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(start));
  return out;
}

// What CELL("format") reads of one section.
struct SectionTraits {
  bool colour = false;       // a [Red], [Blue], [Color10] ... bracket
  bool currency = false;     // "$" or a [$...] currency bracket
  bool parentheses = false;  // a literal "("
  bool percent = false, scientific = false, thousands = false, fraction = false, text = false;
  bool digits = false;       // 0, # or ? placeholders
  int decimals = 0;          // placeholders after the decimal point
  bool year = false, month = false, textMonth = false, day = false, hour = false, second = false,
       ampm = false;
};

bool IsColourName(std::u16string_view s) {
  static constexpr std::u16string_view kNames[] = {u"BLACK", u"BLUE",  u"CYAN",   u"GREEN",
                                                   u"MAGENTA", u"RED", u"WHITE", u"YELLOW"};
  const std::u16string upper = ToUpper(s);
  for (auto n : kNames) {
    if (upper == n) return true;
  }
  return upper.size() > 5 && upper.starts_with(u"COLOR") &&
         upper.find_first_not_of(u"0123456789", 5) == std::u16string::npos;
}

SectionTraits ReadSection(std::u16string_view s) {
  SectionTraits t;
  bool afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    const char16_t u = FoldUpper(c);
    switch (c) {
      case u'"':
        while (++i < s.size() && s[i] != u'"') {
          if (s[i] == u'(') t.parentheses = true;
        }
        continue;
      case u'\\':
        if (i + 1 < s.size() && s[i + 1] == u'(') t.parentheses = true;
        ++i;
        continue;
      case u'_':
      case u'*':
        ++i;  // padding and fill characters show no parenthesis
        continue;
      case u'[': {
        const size_t close = s.find(u']', i);
        const std::u16string_view inner = s.substr(i + 1, (close == std::u16string_view::npos ? s.size() : close) - i - 1);
        if (inner.starts_with(u'$')) {
          // [$€-407] shows a currency symbol; [$-409] only names a locale.
          t.currency = t.currency || (inner.size() > 1 && inner[1] != u'-');
        } else if (IsColourName(inner)) {
          t.colour = true;
        } else if (!inner.empty() && (FoldUpper(inner[0]) == u'H' || FoldUpper(inner[0]) == u'M' ||
                                      FoldUpper(inner[0]) == u'S')) {
          t.hour = true;  // elapsed time: [h], [mm], [ss]
        }
        i = close == std::u16string_view::npos ? s.size() : close;
        continue;
      }
      case u'(': t.parentheses = true; continue;
      case u'$': t.currency = true; continue;
      case u'%': t.percent = true; continue;
      case u'@': t.text = true; continue;
      case u'.': afterPoint = !t.year && !t.month && !t.day; continue;
      case u',': if (t.digits && !afterPoint) t.thousands = true; continue;
      case u'/': if (t.digits) t.fraction = true; continue;
      case u'0':
      case u'#':
      case u'?':
        t.digits = true;
        if (afterPoint) ++t.decimals;
        continue;
      default: break;
    }
    if (u == u'E' && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      t.scientific = true;
      afterPoint = false;
      ++i;
    } else if (u == u'A' && (s.substr(i, 5) == u"AM/PM" || s.substr(i, 5) == u"am/pm" || s.substr(i, 3) == u"A/P" ||
                             s.substr(i, 3) == u"a/p")) {
      t.ampm = true;
      i += s.substr(i, 5) == u"AM/PM" || s.substr(i, 5) == u"am/pm" ? 4 : 2;
    } else if (u == u'Y') {
      t.year = true;
    } else if (u == u'D') {
      t.day = true;
    } else if (u == u'H') {
      t.hour = true;
    } else if (u == u'S') {
      t.second = true;
    } else if (u == u'M') {
      size_t run = 1;
      while (i + run < s.size() && FoldUpper(s[i + run]) == u'M') ++run;
      // m right after an hour or right before seconds is minutes.
      if (!t.hour) {
        t.month = true;
        if (run >= 3) t.textMonth = true;
      }
      i += run - 1;
    }
  }
  return t;
}

// CELL("format"): the code Excel gives the number formats ("G", "F2", ",0", "C2", "P0", "S2",
// "D1" ... "D9"), with "-" when negative numbers show in a colour and "()" when positive ones
// show in parentheses.
std::u16string FormatClass(std::u16string_view code) {
  const std::vector<std::u16string_view> sections = FormatSections(code);
  const SectionTraits first = ReadSection(sections[0]);
  const bool negativeColour = sections.size() > 1 && ReadSection(sections[1]).colour;
  std::u16string out;
  auto withDecimals = [&](const char16_t* prefix) {
    out = prefix;
    out += static_cast<char16_t>(u'0' + std::min(first.decimals, 9));
  };
  const bool date = first.year || first.month || first.day;
  const bool time = first.hour || first.second;
  if (CompareTextNoCase(sections[0], u"General") == 0 || (!first.digits && !date && !time)) {
    out = u"G";
  } else if (time && !date) {
    out = first.second ? (first.ampm ? u"D6" : u"D8") : (first.ampm ? u"D7" : u"D9");
  } else if (date) {
    if (time || (first.year && first.day && !first.textMonth) || (!first.day && !first.month)) out = u"D4";
    else if (first.year && first.day) out = u"D1";
    else if (first.day && first.month) out = first.textMonth ? u"D2" : u"D5";
    else if (first.month && first.year) out = u"D3";
    else out = u"D4";
  } else if (first.fraction || first.text) {
    out = u"G";
  } else if (first.scientific) {
    withDecimals(u"S");
  } else if (first.percent) {
    withDecimals(u"P");
  } else if (first.currency) {
    withDecimals(u"C");
  } else if (first.thousands) {
    withDecimals(u",");
  } else {
    withDecimals(u"F");
  }
  if (negativeColour) out += u"-";
  if (first.parentheses) out += u"()";
  return out;
}

std::u16string ColumnLetters(int col) {
  std::u16string s;
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char16_t>(u'A' + (col - 1) % 26));
  return s;
}

// A sheet qualifier needs quotes unless it is letters, digits, "_" and "." not starting with a
// digit.
bool NeedsQuotes(std::u16string_view s) {
  if (s.empty() || (s[0] >= u'0' && s[0] <= u'9')) return true;
  for (char16_t c : s) {
    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                       c == u'_' || c == u'.' || c >= 0x80;
    if (!plain) return true;
  }
  return false;
}

// CELL(info_type, [reference]): information on the first cell of the reference, or of the
// active cell when there is none.
Operand FnCell(Evaluator& ev, std::span<Operand> a) {
  std::u16string type;
  Value err;
  if (!GetText(a[0], &type, &err)) return err;
  type = ToLower(type);
  EvalContext& ctx = ev.context();
  int sheet = ctx.CurrentSheet(), row = ctx.ActiveCell().row, col = ctx.ActiveCell().col;
  if (HasArg(a, 1)) {
    if (!a[1].is_ref) return a[1].value.is_error() ? a[1].value : Value::Error(ErrorCode::Value);
    const Area& ar = a[1].ref.first;
    sheet = ar.sheet;
    row = ar.row1;
    col = ar.col1;
  }
  if (type == u"row") return Value::Number(row);
  if (type == u"col") return Value::Number(col);
  if (type == u"contents") return ctx.CellValue(sheet, row, col);
  if (type == u"type") {
    const Value v = ctx.CellValue(sheet, row, col);
    return Value::String(v.is_empty() ? u"b" : v.is_string() ? u"l" : u"v");
  }
  if (type == u"address") {
    std::u16string address = u"$" + ColumnLetters(col) + u"$" + NumberToText(row);
    if (sheet == ctx.CurrentSheet()) return Value::String(std::move(address));
    const std::u16string book = ctx.WorkbookName(), name = ctx.SheetName(sheet);
    std::u16string qualifier = u"[" + book + u"]" + name;
    if (NeedsQuotes(book) || NeedsQuotes(name)) {
      std::u16string quoted = u"'";
      for (char16_t c : qualifier) {
        quoted.push_back(c);
        if (c == u'\'') quoted.push_back(c);
      }
      qualifier = quoted + u"'";
    }
    return Value::String(qualifier + u"!" + address);
  }
  if (type == u"filename") {
    const std::u16string folder = ctx.WorkbookFolder();
    if (folder.empty()) return Value::String(u"");
    return Value::String(folder + u"/[" + ctx.WorkbookName() + u"]" + ctx.SheetName(sheet));
  }
  const CellDetails d = ctx.Details(sheet, row, col);
  if (type == u"format") return Value::String(FormatClass(d.number_format));
  if (type == u"color" || type == u"parentheses") {
    const std::u16string cls = FormatClass(d.number_format);
    const bool on = type == u"color" ? cls.find(u'-') != std::u16string::npos : cls.ends_with(u"()");
    return Value::Number(on ? 1 : 0);
  }
  if (type == u"protect") return Value::Number(d.locked ? 1 : 0);
  if (type == u"prefix") {
    if (!ctx.CellValue(sheet, row, col).is_string()) return Value::String(u"");
    switch (d.align) {
      case CellDetails::Align::General:
      case CellDetails::Align::Left: return Value::String(u"'");
      case CellDetails::Align::Right: return Value::String(u"\"");
      case CellDetails::Align::Center: return Value::String(u"^");
      case CellDetails::Align::Fill: return Value::String(u"\\");
      default: return Value::String(u"");
    }
  }
  if (type == u"width") {
    auto out = Value::NewArray(1, 2);
    out->cells[0] = Value::Number(d.column_width);
    out->cells[1] = Value::Bool(d.default_width);
    return Value::MakeArray(std::move(out));
  }
  return Value::Error(ErrorCode::Value);
}

}  // namespace

const FunctionInfo kInfoFunctions[] = {
    {u"ISBLANK", 1, 1, 0, FnIsBlank},
    {u"ISERROR", 1, 1, 0, FnIsError},
    {u"ISERR", 1, 1, 0, FnIsErr},
    {u"ISNA", 1, 1, 0, FnIsNa},
    {u"ISNUMBER", 1, 1, 0, FnIsNumber},
    {u"ISTEXT", 1, 1, 0, FnIsText},
    {u"ISNONTEXT", 1, 1, 0, FnIsNonText},
    {u"ISLOGICAL", 1, 1, 0, FnIsLogical},
    {u"ISREF", 1, 1, kAllRaw, FnIsRef},
    {u"ISEVEN", 1, 1, 0, FnIsEven},
    {u"ISODD", 1, 1, 0, FnIsOdd},
    {u"NA", 0, 0, 0, FnNa},
    {u"N", 1, 1, 0, FnN},
    {u"T", 1, 1, 0, FnT},
    {u"ISFORMULA", 1, 1, kAllRaw, FnIsFormula},
    {u"SINGLE", 1, 1, kAllRaw, FnSingle},
    {u"CELL", 1, 2, 0b10, FnCell, nullptr, true},
    {u"", 0, 0, 0, nullptr},
};

}  // namespace qg::formula
