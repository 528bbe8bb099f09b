#include "host/excel/internal/conditions.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "base/condition_rules.h"
#include "host/formula/text.h"

namespace qg::host {

using model::RangeRef;
namespace xlc = model::xlc;

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// A character of a name, a function, a number or a reference.
bool IsWordChar(char16_t c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c == u'$' || c >= 0x80;
}

// The parts of a reference word: [$]letters[$]digits, either part alone for whole columns
// and rows.
struct RefPart {
  bool colAbsolute = false, rowAbsolute = false;
  int32_t col = 0, row = 0;  // 0 when the part is not there
};

// Reads `w` as a cell (both parts), or with `columnOnly` / `rowOnly` as one part.
bool ReadRefPart(std::u16string_view w, RefPart* p, bool columnOnly = false, bool rowOnly = false) {
  size_t i = 0;
  if (!rowOnly) {
    if (i < w.size() && w[i] == u'$') {
      p->colAbsolute = true;
      ++i;
    }
    const size_t start = i;
    int64_t col = 0;
    while (i < w.size() && IsAsciiLetter(w[i]) && i - start < 3) {
      col = col * 26 + ((w[i] | 0x20) - u'a' + 1);
      ++i;
    }
    if (i == start || col > model::kMaxColumns) return false;
    p->col = int32_t(col);
    if (columnOnly) return i == w.size();
  }
  if (i < w.size() && w[i] == u'$') {
    p->rowAbsolute = true;
    ++i;
  }
  const size_t start = i;
  int64_t row = 0;
  while (i < w.size() && IsDigit(w[i]) && i - start < 7) {
    row = row * 10 + (w[i] - u'0');
    ++i;
  }
  if (i == start || i != w.size() || row < 1 || row > model::kMaxRows) return false;
  p->row = int32_t(row);
  return true;
}

// Writes a reference part moved by (rows, columns); false when it leaves the sheet.
bool WriteRefPart(const RefPart& p, int32_t rows, int32_t columns, std::u16string& out) {
  if (p.col) {
    const int64_t col = p.colAbsolute ? p.col : int64_t(p.col) + columns;
    if (col < 1 || col > model::kMaxColumns) return false;
    if (p.colAbsolute) out.push_back(u'$');
    for (char c : model::ColumnLetters(int32_t(col))) out.push_back(char16_t(c));
  }
  if (p.row) {
    const int64_t row = p.rowAbsolute ? p.row : int64_t(p.row) + rows;
    if (row < 1 || row > model::kMaxRows) return false;
    if (p.rowAbsolute) out.push_back(u'$');
    for (char c : std::to_string(row)) out.push_back(char16_t(c));
  }
  return true;
}

// A rule's formula moved from the top-left corner of its areas to the cell.
std::u16string FormulaAt(const model::ConditionalRule& rule, size_t i, int32_t row, int32_t col) {
  int32_t top = model::kMaxRows, left = model::kMaxColumns;
  for (const RangeRef& a : rule.appliesTo) {
    top = std::min(top, a.top);
    left = std::min(left, a.left);
  }
  return MoveRelativeReferences(rule.formulas[i], row - top, col - left);
}

std::u16string_view WithoutEquals(std::u16string_view f) {
  while (!f.empty() && (f.front() == u' ' || f.front() == u'=')) f.remove_prefix(1);
  return f;
}

bool Truthy(const EvalValue& v) {
  switch (v.kind) {
    case EvalValue::Kind::Boolean: return v.boolean;
    case EvalValue::Kind::Number: return v.number != 0;
    case EvalValue::Kind::Array: return !v.items.empty() && Truthy(v.items.front());
    default: return false;
  }
}

// The key under which a cell's value counts for duplicate and unique values: a number by its
// value, a text without case, a logical value on its own; empty for blanks, empty texts and
// errors, which are never counted.
std::u16string DuplicateKey(const model::Worksheet& ws, const model::Cell& c) {
  switch (c.type) {
    case model::CellType::Number: {
      const double v = c.number == 0 ? 0.0 : c.number;
      char16_t key[1 + sizeof v / sizeof(char16_t)] = {u'n'};
      std::memcpy(key + 1, &v, sizeof v);
      return std::u16string(key, std::size(key));
    }
    case model::CellType::String: {
      const std::u16string_view text = ws.StringOf(c);
      return text.empty() ? std::u16string() : u"s" + formula::ToUpper(text);
    }
    case model::CellType::Boolean: return c.boolean ? u"bTRUE" : u"bFALSE";
    default: return {};
  }
}

}  // namespace

// The numbers and values of one rule's areas, as the rules that judge a cell by its range count
// them.
struct RuleRange {
  base::RangeNumbers numbers;
  std::unordered_map<std::u16string, int> counts;
};

// Over a fixed model, the ranges worked out so far, by rule, for the spell they were found in.
struct ConditionRangeCache {
  const model::Workbook* wb = nullptr;
  int32_t sheet = -1;
  uint32_t spell = 0;
  std::unordered_map<const model::ConditionalRule*, RuleRange> ranges;
};

namespace {

RuleRange ReadRuleRange(const model::Worksheet& ws, const model::ConditionalRule& rule) {
  RuleRange r;
  for (const RangeRef& a : rule.appliesTo)
    ws.ForEachCellIn(a, [&](int32_t, int32_t, const model::Cell& c) {
      if (c.type == model::CellType::Number) r.numbers.ascending.push_back(c.number);
      if (std::u16string key = DuplicateKey(ws, c); !key.empty()) ++r.counts[key];
    });
  r.numbers.Finish();
  return r;
}

// The rule's range, kept while the model is fixed; read afresh for each question otherwise.
const RuleRange& RangeOf(HostCore& core, const SheetRef& sheet, const model::ConditionalRule& rule, RuleRange& own) {
  if (!core.modelFixed) return own = ReadRuleRange(sheet.ws(), rule);
  if (!core.conditionRanges) core.conditionRanges = std::make_shared<ConditionRangeCache>();
  ConditionRangeCache& cache = *core.conditionRanges;
  if (cache.wb != sheet.wb || cache.sheet != sheet.index || cache.spell != core.fixedSpell) {
    cache.ranges.clear();
    cache.wb = sheet.wb;
    cache.sheet = sheet.index;
    cache.spell = core.fixedSpell;
  }
  auto it = cache.ranges.find(&rule);
  if (it == cache.ranges.end()) it = cache.ranges.emplace(&rule, ReadRuleRange(sheet.ws(), rule)).first;
  return it->second;
}

// Top and bottom N, above and below the average, duplicate and unique values: the cell against
// the values of the rule's whole range.
bool IsMetOverRange(HostCore& core, const SheetRef& sheet, const model::ConditionalRule& rule, int32_t row,
                    int32_t col) {
  const model::Cell cell = sheet.ws().GetCell(row, col);
  RuleRange own;
  if (rule.type == xlc::xlUniqueValues) {
    const std::u16string key = DuplicateKey(sheet.ws(), cell);
    if (key.empty()) return false;
    const RuleRange& range = RangeOf(core, sheet, rule, own);
    const auto it = range.counts.find(key);
    const int count = it == range.counts.end() ? 0 : it->second;
    return rule.dupeUnique == xlc::xlDuplicate ? count > 1 : count == 1;
  }
  if (cell.type != model::CellType::Number) return false;
  const RuleRange& range = RangeOf(core, sheet, rule, own);
  if (rule.type == xlc::xlTop10) return base::IsTop10Met(range.numbers, cell.number, rule.rank, rule.percent, rule.bottom);
  int32_t aboveBelow = rule.aboveAverage ? xlc::xlAboveAverage : xlc::xlBelowAverage;
  if (rule.stdDev > 0) aboveBelow = rule.aboveAverage ? xlc::xlAboveStdDev : xlc::xlBelowStdDev;
  else if (rule.equalAverage) aboveBelow = rule.aboveAverage ? xlc::xlEqualAboveAverage : xlc::xlEqualBelowAverage;
  return base::IsAboveAverageMet(range.numbers, cell.number, aboveBelow, rule.stdDev);
}

bool IsMet(HostCore& core, const SheetRef& sheet, const model::ConditionalRule& rule, int32_t row, int32_t col) {
  std::u16string expression;
  switch (rule.type) {
    case xlc::xlTop10: case xlc::xlAboveAverageCondition: case xlc::xlUniqueValues:
      return IsMetOverRange(core, sheet, rule, row, col);
    case xlc::xlCellValue: {
      if (rule.formulas.empty()) return false;
      std::u16string cell = u"$";
      for (char c : model::ColumnLetters(col)) cell.push_back(char16_t(c));
      cell += u"$";
      for (char c : std::to_string(row)) cell.push_back(char16_t(c));
      const std::u16string f1 = u"(" + std::u16string(WithoutEquals(FormulaAt(rule, 0, row, col))) + u")";
      std::u16string f2 = f1;
      if (rule.formulas.size() > 1) f2 = u"(" + std::u16string(WithoutEquals(FormulaAt(rule, 1, row, col))) + u")";
      // Between takes its bounds in either order.
      const std::u16string between =
          u"OR(AND(" + f1 + u"<=" + cell + u"," + cell + u"<=" + f2 + u"),AND(" + f2 + u"<=" + cell + u"," + cell +
          u"<=" + f1 + u"))";
      switch (rule.op) {
        case xlc::xlBetween: expression = u"=" + between; break;
        case xlc::xlNotBetween: expression = u"=NOT(" + between + u")"; break;
        case xlc::xlEqual: expression = u"=" + cell + u"=" + f1; break;
        case xlc::xlNotEqual: expression = u"=" + cell + u"<>" + f1; break;
        case xlc::xlGreater: expression = u"=" + cell + u">" + f1; break;
        case xlc::xlLess: expression = u"=" + cell + u"<" + f1; break;
        case xlc::xlGreaterEqual: expression = u"=" + cell + u">=" + f1; break;
        case xlc::xlLessEqual: expression = u"=" + cell + u"<=" + f1; break;
        default: return false;
      }
      break;
    }
    case xlc::xlExpression: case xlc::xlTextString: case xlc::xlBlanksCondition: case xlc::xlTimePeriod:
    case xlc::xlNoBlanksCondition: case xlc::xlErrorsCondition: case xlc::xlNoErrorsCondition:
      if (rule.formulas.empty()) return false;
      expression = FormulaAt(rule, 0, row, col);
      break;
    default:
      return false;
  }
  if (!core.evaluator) return false;
  EvalContext ctx;
  ctx.workbook = sheet.wb;
  ctx.sheetIndex = sheet.index;
  ctx.activeCell = {row, col};
  return Truthy(core.evaluator->Evaluate(ctx, expression));
}

bool Covers(const model::ConditionalRule& rule, int32_t row, int32_t col) {
  for (const RangeRef& a : rule.appliesTo)
    if (a.contains(row, col)) return true;
  return false;
}

const model::DifferentialFormat* DxfOf(const model::Workbook& wb, const model::ConditionalRule& rule) {
  return rule.dxf >= 0 && size_t(rule.dxf) < wb.styles.dxfs.size() ? &wb.styles.dxfs[size_t(rule.dxf)] : nullptr;
}

template <class T>
void Take(std::optional<T>& to, const std::optional<T>& from) {
  if (!to && from) to = from;
}

}  // namespace

bool ConditionsMayFormat(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col) {
  const model::Worksheet& ws = sheet.ws();
  if (ws.conditionalRules.empty() || core.VersionMajor() < 12) return false;
  for (const model::ConditionalRule& rule : ws.conditionalRules) {
    const model::DifferentialFormat* dxf = DxfOf(*sheet.wb, rule);
    if (dxf && dxf->numberFormat && Covers(rule, row, col)) return true;
  }
  return false;
}

ConditionLook MetConditionLook(HostCore& core, const SheetRef& sheet, int32_t row, int32_t col, uint8_t wants) {
  ConditionLook look;
  const model::Worksheet& ws = sheet.ws();
  if (ws.conditionalRules.empty() || core.VersionMajor() < 12) return look;
  std::vector<uint32_t> rules;
  for (uint32_t i = 0; i < ws.conditionalRules.size(); ++i)
    if (Covers(ws.conditionalRules[i], row, col)) rules.push_back(i);
  std::stable_sort(rules.begin(), rules.end(), [&](uint32_t x, uint32_t y) {
    return ws.conditionalRules[x].priority < ws.conditionalRules[y].priority;
  });
  for (uint32_t i : rules) {
    const model::ConditionalRule& rule = ws.conditionalRules[i];
    const model::DifferentialFormat* dxf = DxfOf(*sheet.wb, rule);
    const bool setsNumber = dxf && dxf->numberFormat && !look.numberFormat && (wants & kWantNumberFormat);
    const bool setsFont = dxf && !dxf->font.empty() && (wants & kWantFont);
    if (!setsNumber && !setsFont && !rule.stopIfTrue) continue;
    if (!IsMet(core, sheet, rule, row, col)) continue;
    if (setsNumber) look.numberFormat = &*dxf->numberFormat;
    if (setsFont) {
      model::DxfFont& f = look.font;
      const model::DxfFont& d = dxf->font;
      Take(f.bold, d.bold);
      Take(f.italic, d.italic);
      Take(f.strikethrough, d.strikethrough);
      Take(f.underline, d.underline);
      Take(f.color, d.color);
      Take(f.name, d.name);
      Take(f.size, d.size);
      Take(f.script, d.script);
    }
    if (rule.stopIfTrue) break;
  }
  return look;
}

std::u16string MoveRelativeReferences(std::u16string_view f, int32_t rows, int32_t columns) {
  if (rows == 0 && columns == 0) return std::u16string(f);
  std::u16string out;
  out.reserve(f.size() + 8);
  const size_t n = f.size();
  size_t i = 0;
  // A word before a ':' that was read as the start of a whole-column or whole-row range.
  auto word = [&](size_t from) {
    size_t j = from;
    while (j < n && IsWordChar(f[j])) ++j;
    return j;
  };
  while (i < n) {
    const char16_t c = f[i];
    if (c == u'"' || c == u'\'') {
      // A text constant or a quoted sheet name, doubled quotes inside.
      size_t j = i + 1;
      while (j < n) {
        if (f[j] == c) {
          if (j + 1 < n && f[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = std::min(n, j + 1);
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == u'[') {
      size_t depth = 0, j = i;
      for (; j < n; ++j) {
        if (f[j] == u'[') ++depth;
        if (f[j] == u']' && --depth == 0) break;
      }
      j = std::min(n, j + 1);
      out.append(f.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsWordChar(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t end = word(i);
    const std::u16string_view w = f.substr(i, end - i);
    const char16_t next = end < n ? f[end] : 0;
    RefPart p;
    if (next == u'(' || next == u'!') {
      out.append(w);  // a function or a sheet name
    } else if (ReadRefPart(w, &p)) {
      std::u16string moved;
      out.append(WriteRefPart(p, rows, columns, moved) ? std::u16string_view(moved) : u"#REF!");
    } else if (next == u':') {
      // A whole-column (A:C) or whole-row (1:3) range: both sides move.
      const size_t end2 = word(end + 1);
      const std::u16string_view w2 = f.substr(end + 1, end2 - end - 1);
      RefPart a, b;
      const bool columnsRange = ReadRefPart(w, &a, true) && ReadRefPart(w2, &b, true);
      const bool rowsRange = !columnsRange && ReadRefPart(w, &(a = {}), false, true) &&
                             ReadRefPart(w2, &(b = {}), false, true);
      if (columnsRange || rowsRange) {
        std::u16string moved;
        if (WriteRefPart(a, rows, columns, moved) && (moved.push_back(u':'), WriteRefPart(b, rows, columns, moved)))
          out += moved;
        else
          out.append(u"#REF!");
        i = end2;
        continue;
      }
      out.append(w);
    } else {
      out.append(w);
    }
    i = end;
  }
  return out;
}

}  // namespace qg::host
