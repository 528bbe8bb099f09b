/*
 * Finds out which kind of format condition an item is and answers the shared members through one
 * set of calls. The constructor asks for one interface after another and stops at the first the
 * item supports, so at most one typed pointer is set. The getters go through Visit, which runs
 * their lambda on that pointer.
 */
#include "reader/condition_item.h"

namespace {

// The item as interface T, or null.
template <class T>
CComPtr<T> Query(IDispatch* item) {
  T* p = nullptr;
  if (item && SUCCEEDED(item->QueryInterface(T::iid, reinterpret_cast<void**>(&p)))) return AdoptRef(p);
  return {};
}

}  // namespace

CConditionItem::CConditionItem(IDispatch* item) {
  // The kinds in the order they are most often met.
  if ((m_condition = Query<excel::FormatCondition>(item))) return;
  if ((m_scale = Query<excel::ColorScale>(item))) return;
  if ((m_top10 = Query<excel::Top10>(item))) return;
  if ((m_average = Query<excel::AboveAverage>(item))) return;
  if ((m_unique = Query<excel::UniqueValues>(item))) return;
  if ((m_bar = Query<excel::Databar>(item))) return;
  // If this last query fails too, all the pointers stay null and Visit raises E_NOINTERFACE.
  m_icons = Query<excel::IconSetCondition>(item);
}

template <class F>
decltype(auto) CConditionItem::Visit(F&& f) {
  if (m_condition) return f(m_condition.p());
  if (m_scale) return f(m_scale.p());
  if (m_top10) return f(m_top10.p());
  if (m_average) return f(m_average.p());
  if (m_unique) return f(m_unique.p());
  if (m_bar) return f(m_bar.p());
  if (m_icons) return f(m_icons.p());
  _com_issue_error(E_NOINTERFACE);
}

LONG CConditionItem::GetType() {
  return Visit([](auto* c) { return c->GetType(); });
}

CComPtr<excel::Range> CConditionItem::GetAppliesTo() {
  return Visit([](auto* c) { return c->GetAppliesTo(); });
}

bool CConditionItem::GetStopIfTrue() {
  return Visit([](auto* c) { return c->GetStopIfTrue() != VARIANT_FALSE; });
}

CComPtr<excel::Interior> CConditionItem::GetInterior() {
  // The return type is written out because Visit must deduce one type from all its branches.
  return Visit([](auto* c) -> CComPtr<excel::Interior> {
    // The test is settled per kind while compiling, so a kind without this member gives null and
    // no error.
    if constexpr (requires { c->GetInterior(); }) return c->GetInterior();
    else return {};
  });
}

CComPtr<excel::Borders> CConditionItem::GetBorders() {
  return Visit([](auto* c) -> CComPtr<excel::Borders> {
    if constexpr (requires { c->GetBorders(); }) return c->GetBorders();
    else return {};
  });
}

CComPtr<excel::Font> CConditionItem::GetFont() {
  return Visit([](auto* c) -> CComPtr<excel::Font> {
    if constexpr (requires { c->GetFont(); }) return c->GetFont();
    else return {};
  });
}
