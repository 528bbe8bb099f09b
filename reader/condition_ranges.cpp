/*
 * Reads the values of applies-to ranges and keeps them, sorted and counted, so that many cells can
 * be judged against one read. Of looks the address up first; on a miss it cuts each area to the
 * used range, passes the values through AddRangeValue and finishes them before storing.
 * ConditionNumber and DuplicateKey decide what counts, for the range as for the cell being judged.
 * Stored ranges are keyed by address alone and one used range serves all calls, so an object must
 * stay with one sheet.
 */
#include "reader/condition_ranges.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "reader/formula_rewrite.h"
#include "reader/variant_value.h"

std::optional<double> ConditionNumber(const VARIANT& value) {
  switch (value.vt) {
    case VT_R8: return value.dblVal;
    case VT_R4: return static_cast<double>(value.fltVal);
    case VT_I2: return static_cast<double>(value.iVal);
    case VT_I4: return static_cast<double>(value.lVal);
    case VT_I8: return static_cast<double>(value.llVal);
    case VT_DATE: return value.date;  // Excel's serial number of the date
    // Currency is an integer of ten-thousandths: 125000 stands for 12.5.
    case VT_CY: return static_cast<double>(value.cyVal.int64) / 10000.0;
    default: return std::nullopt;
  }
}

std::u16string DuplicateKey(const VARIANT& value) {
  if (const std::optional<double> n = ConditionNumber(value)) {
    // Numbers by value: 1 and 1.0 are one value; the bytes of the double say so exactly.
    const double v = *n == 0 ? 0.0 : *n;  // -0 is 0
    // The prefix takes one unit and the eight bytes of the double four more, so a number's key has
    // five units; zero units among them are kept because the string is built with its length.
    char16_t key[1 + sizeof v / sizeof(char16_t)] = {u'n'};
    std::memcpy(key + 1, &v, sizeof v);
    return std::u16string(key, std::size(key));
  }
  if (value.vt == VT_BOOL) return value.boolVal ? u"bTRUE" : u"bFALSE";
  if (value.vt == VT_BSTR) {
    const std::u16string_view text(value.bstrVal ? value.bstrVal : u"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
    if (text.empty()) return {};
    CString folded(text);
    folded.MakeUpper();
    return u"s" + std::u16string(folded.view());
  }
  return {};
}

namespace {

// A number enters both the list and the counts, a non-empty text or a logical value only the
// counts, a blank or an error neither.
void AddOne(CRangeValues& values, const VARIANT& value) {
  if (const std::optional<double> n = ConditionNumber(value)) values.numbers.ascending.push_back(*n);
  const std::u16string key = DuplicateKey(value);
  if (!key.empty()) ++values.counts[key];
}

}  // namespace

void AddRangeValue(CRangeValues& values, const VARIANT& value) {
  if (value.vt != (VT_ARRAY | VT_VARIANT)) {
    AddOne(values, value);
    return;
  }
  SAFEARRAY* array = value.parray;
  if (!array) return;
  size_t count = 1;
  for (UINT d = 1; d <= SafeArrayGetDim(array); ++d) {
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, d, &lower)) || FAILED(SafeArrayGetUBound(array, d, &upper))) return;
    count *= upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
  }
  void* data = nullptr;
  if (count == 0 || FAILED(SafeArrayAccessData(array, &data))) return;
  const VARIANT* items = static_cast<const VARIANT*>(data);
  for (size_t i = 0; i < count; ++i) AddOne(values, items[i]);
  SafeArrayUnaccessData(array);
}

void FinishRangeValues(CRangeValues& values) { values.numbers.Finish(); }

CConditionRanges::CBox CConditionRanges::BoxOf(excel::Range* range) {
  CBox box;
  box.top = range->GetRow();
  box.left = range->GetColumn();
  box.bottom = box.top + range->GetRows()->GetCount() - 1;
  box.right = box.left + range->GetColumns()->GetCount() - 1;
  return box;
}

const CRangeValues& CConditionRanges::Of(excel::Range* range, const CString& address, excel::_Worksheet* sheet) {
  const std::u16string key(address.view());
  if (auto it = m_ranges.find(key); it != m_ranges.end()) return it->second;
  if (!m_usedRead && sheet) {
    // Set before the read, so the used range is asked for once; if none comes back, areas are read
    // whole.
    m_usedRead = true;
    if (CComPtr<excel::Range> used = sheet->GetUsedRange()) m_used = BoxOf(used);
  }
  CRangeValues values;
  if (range) {
    // Range.Value answers for the first area only: each area is read on its own.
    CComPtr<excel::Areas> areas = range->GetAreas();
    const LONG count = areas ? areas->GetCount() : 0;
    for (LONG k = 1; k <= count; ++k) {
      CComPtr<excel::Range> area = areas->GetItem(k);
      if (!area) continue;
      if (!m_used) {
        AddRangeValue(values, area->GetValue());
        continue;
      }
      const CBox whole = BoxOf(area);
      // Column B, rows 1 to 1048576, against a used range of B2:D20 leaves rows 2 to 20 of column
      // 2; column A would leave left 2 and right 1, which is no cell.
      const CBox in{std::max(whole.top, m_used->top), std::max(whole.left, m_used->left),
                    std::min(whole.bottom, m_used->bottom), std::min(whole.right, m_used->right)};
      if (in.top > in.bottom || in.left > in.right) continue;  // no cell in use
      if (in.top == whole.top && in.left == whole.left && in.bottom == whole.bottom && in.right == whole.right) {
        AddRangeValue(values, area->GetValue());
        continue;
      }
      CString part = FormatAbsoluteAddress(in.top, in.left);
      part += u':';
      part += FormatAbsoluteAddress(in.bottom, in.right);
      AddRangeValue(values, sheet->GetRange(_variant_t(part.view()))->GetValue());
    }
  }
  FinishRangeValues(values);
  // An error raised above leaves no entry, so the next call reads again. A map's elements stay in
  // place, so the returned reference outlives later insertions.
  return m_ranges.emplace(key, std::move(values)).first->second;
}

LONG CConditionRanges::NearestPaletteIndex(excel::_Workbook* workbook, DWORD color) {
  if (m_palette.empty()) {
    if (!workbook) _com_issue_error(E_POINTER);
    for (LONG i = 1; i <= 56; ++i) m_palette.push_back(static_cast<DWORD>(VariantToLong(workbook->GetColors(_variant_t(i)))));
  }
  LONG best = 1;
  long bestDistance = -1;
  for (size_t i = 0; i < m_palette.size(); ++i) {
    long distance = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      // Squared differences per colour byte: 0xFF against 0xF0 adds 15 * 15 = 225.
      const long d = static_cast<long>((m_palette[i] >> shift) & 0xFF) - static_cast<long>((color >> shift) & 0xFF);
      distance += d * d;
    }
    // Strictly less, so of two equally near entries the lower index wins; -1 marks that none has
    // been compared yet.
    if (bestDistance < 0 || distance < bestDistance) {
      best = static_cast<LONG>(i + 1);
      bestDistance = distance;
    }
  }
  return best;
}
