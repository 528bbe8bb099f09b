// One item of a range's FormatConditions, whatever its kind. Excel's Item gives an object of the
// condition's own kind: FormatCondition (cell value, expression, text, blanks, errors, time
// period), Top10, AboveAverage, UniqueValues, ColorScale, Databar or IconSetCondition.
// CConditionItem finds out which with QueryInterface and answers the members they share.
#pragma once

#include "addin/excel/excel.h"

class CConditionItem {
 public:
  // item may be null or of no kind known here: the common members then fail with E_NOINTERFACE.
  explicit CConditionItem(IDispatch* item);

  // The condition's XlFormatConditionType.
  LONG GetType();
  // The applies-to range and the stop mark (Excel 2007 and later).
  CComPtr<excel::Range> GetAppliesTo();
  bool GetStopIfTrue();
  // The formats a met condition lays over the cell; null for the kinds that have none (colour
  // scales, data bars, icon sets).
  CComPtr<excel::Interior> GetInterior();
  CComPtr<excel::Borders> GetBorders();
  CComPtr<excel::Font> GetFont();

  // The item as the object of its kind; null when it is of another kind.
  excel::FormatCondition* AsFormatCondition() const { return m_condition; }
  excel::Top10* AsTop10() const { return m_top10; }
  excel::AboveAverage* AsAboveAverage() const { return m_average; }
  excel::UniqueValues* AsUniqueValues() const { return m_unique; }
  excel::ColorScale* AsColorScale() const { return m_scale; }

 private:
  // Calls f with the typed pointer the item has, or fails with E_NOINTERFACE.
  template <class F>
  decltype(auto) Visit(F&& f);

  CComPtr<excel::FormatCondition> m_condition;
  CComPtr<excel::Top10> m_top10;
  CComPtr<excel::AboveAverage> m_average;
  CComPtr<excel::UniqueValues> m_unique;
  CComPtr<excel::ColorScale> m_scale;
  CComPtr<excel::Databar> m_bar;
  CComPtr<excel::IconSetCondition> m_icons;
};
