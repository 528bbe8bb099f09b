// The FormatConditions collection of a range and its items, one object per kind of rule as Excel
// hands them out: FormatCondition (cell value, expression, text, blanks, errors, time period),
// Top10, AboveAverage, UniqueValues, ColorScale with its ColorScaleCriteria, Databar and
// IconSetCondition. Every item answers from the rule of the sheet's model it stands for; the
// rule's kind decides which object Item gives, as in Excel, so an add-in tells them apart with
// QueryInterface.
#include <charconv>
#include <string>

#include "host/excel/internal/args.h"
#include "host/excel/internal/objects.h"
#include "host/formula/canonical.h"

namespace qg::host {

namespace xlc = model::xlc;

namespace {

// The ledger's names of one object's common members.
struct CommonMembers {
  Member type, appliesTo, stopIfTrue, priority;
};
struct FormatMembers {
  Member interior, borders, font;
};
#define QG_COMMON_MEMBERS(O) \
  static constexpr CommonMembers kCommon{Member::O##_Type, Member::O##_AppliesTo, Member::O##_StopIfTrue, Member::O##_Priority};
#define QG_FORMAT_MEMBERS(O) \
  static constexpr FormatMembers kFormats{Member::O##_Interior, Member::O##_Borders, Member::O##_Font};

// What every kind has: Type, AppliesTo, StopIfTrue and Priority (Excel 2007 and later for all
// but Type), and the rule it stands for.
template <class Derived, class Itf>
class RuleObject : public XlObject<Derived, Itf> {
  using Base = XlObject<Derived, Itf>;

 public:
  RuleObject(CoreRef core, SheetRef sheet, uint32_t rule) : Base(std::move(core)), sheet_(sheet), rule_(rule) {}

  HRESULT get_Type(LONG* r) override {
    return OnRule(Derived::kCommon.type, r, [&](const model::ConditionalRule& c, LONG* out) {
      *out = c.type;
      return S_OK;
    });
  }
  HRESULT get_AppliesTo(excel::Range** r) override {
    return Since2007(Derived::kCommon.appliesTo, r, [&](const model::ConditionalRule& c, excel::Range** out) -> HRESULT {
      if (c.appliesTo.empty()) return kXlError;
      *out = NewRange(this->coreRef(), sheet_, AreaList(c.appliesTo)).Detach();
      return S_OK;
    });
  }
  HRESULT get_StopIfTrue(VARIANT_BOOL* r) override {
    return Since2007(Derived::kCommon.stopIfTrue, r, [&](const model::ConditionalRule& c, VARIANT_BOOL* out) {
      *out = c.stopIfTrue ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT get_Priority(LONG* r) override {
    return Since2007(Derived::kCommon.priority, r, [&](const model::ConditionalRule& c, LONG* out) {
      *out = c.priority;
      return S_OK;
    });
  }

 protected:
  const model::ConditionalRule* Rule() const {
    const auto& rules = sheet_.ws().conditionalRules;
    return rule_ < rules.size() ? &rules[rule_] : nullptr;
  }
  // One member call over the rule; a rule that is gone fails as Excel fails a deleted one.
  template <class O, class F>
  HRESULT OnRule(Member m, O* r, F&& f) {
    return this->Get(m, r, [&](O* out) -> HRESULT {
      const model::ConditionalRule* c = Rule();
      if (!c) return kXlError;
      return f(*c, out);
    });
  }
  // A member Excel 2003 does not have.
  template <class O, class F>
  HRESULT Since2007(Member m, O* r, F&& f) {
    return OnRule(m, r, [&](const model::ConditionalRule& c, O* out) -> HRESULT {
      if (this->core().VersionMajor() < 12) return DISP_E_MEMBERNOTFOUND;
      return f(c, out);
    });
  }
  // Interior, Borders and Font: what a met rule lays over the cell.
  HRESULT Interior(excel::Interior** r) {
    return OnRule(Derived::kFormats.interior, r, [&](const model::ConditionalRule&, excel::Interior** out) {
      *out = NewConditionInterior(this->coreRef(), sheet_, rule_).Detach();
      return S_OK;
    });
  }
  HRESULT Borders(excel::Borders** r) {
    return OnRule(Derived::kFormats.borders, r, [&](const model::ConditionalRule&, excel::Borders** out) {
      *out = NewConditionBorders(this->coreRef(), sheet_, rule_).Detach();
      return S_OK;
    });
  }
  HRESULT Font(excel::Font** r) {
    return OnRule(Derived::kFormats.font, r, [&](const model::ConditionalRule&, excel::Font** out) {
      *out = NewConditionFont(this->coreRef(), sheet_, rule_).Detach();
      return S_OK;
    });
  }

  SheetRef sheet_;
  uint32_t rule_;
};

#define QG_RULE_FORMATS                                                          \
  HRESULT get_Interior(excel::Interior** r) override { return this->Interior(r); } \
  HRESULT get_Borders(excel::Borders** r) override { return this->Borders(r); }    \
  HRESULT get_Font(excel::Font** r) override { return this->Font(r); }

// ---- FormatCondition -------------------------------------------------------------------------

class FormatConditionObject final : public RuleObject<FormatConditionObject, excel::FormatCondition> {
 public:
  QG_XL_TYPE_NAME("FormatCondition")
  QG_COMMON_MEMBERS(FormatCondition)
  QG_FORMAT_MEMBERS(FormatCondition)
  using RuleObject::RuleObject;

  HRESULT get_Operator(LONG* r) override {
    return OnRule(Member::FormatCondition_Operator, r, [&](const model::ConditionalRule& c, LONG* out) -> HRESULT {
      // Only cell-value conditions have an operator; Excel raises an error for the others.
      if (c.type != xlc::xlCellValue) return kXlError;
      *out = c.op;
      return S_OK;
    });
  }
  HRESULT get_Formula1(BSTR* r) override { return Formula(Member::FormatCondition_Formula1, 0, r); }
  HRESULT get_Formula2(BSTR* r) override { return Formula(Member::FormatCondition_Formula2, 1, r); }
  HRESULT get_DateOperator(LONG* r) override {
    return OnRule(Member::FormatCondition_DateOperator, r, [&](const model::ConditionalRule& c, LONG* out) -> HRESULT {
      if (c.type != xlc::xlTimePeriod) return kXlError;
      *out = c.timePeriod;
      return S_OK;
    });
  }
  HRESULT get_TextOperator(LONG* r) override {
    return OnRule(Member::FormatCondition_TextOperator, r, [&](const model::ConditionalRule& c, LONG* out) -> HRESULT {
      if (c.type != xlc::xlTextString) return kXlError;
      *out = c.textOperator;
      return S_OK;
    });
  }
  HRESULT get_Text(BSTR* r) override {
    return OnRule(Member::FormatCondition_Text, r, [&](const model::ConditionalRule& c, BSTR* out) -> HRESULT {
      if (c.type != xlc::xlTextString) return kXlError;
      *out = AllocBstr(c.text);
      return S_OK;
    });
  }
  QG_RULE_FORMATS

 private:
  HRESULT Formula(Member m, size_t i, BSTR* r) {
    return OnRule(m, r, [&](const model::ConditionalRule& c, BSTR* out) -> HRESULT {
      if (i >= c.formulas.size()) return kXlError;
      *out = AllocBstr(formula::CanonicalFormulaText(c.formulas[i]));
      return S_OK;
    });
  }
};

// ---- Top10, AboveAverage, UniqueValues -------------------------------------------------------

class Top10Object final : public RuleObject<Top10Object, excel::Top10> {
 public:
  QG_XL_TYPE_NAME("Top10")
  QG_COMMON_MEMBERS(Top10)
  QG_FORMAT_MEMBERS(Top10)
  using RuleObject::RuleObject;

  HRESULT get_Rank(LONG* r) override {
    return OnRule(Member::Top10_Rank, r, [](const model::ConditionalRule& c, LONG* out) {
      *out = c.rank;
      return S_OK;
    });
  }
  HRESULT get_Percent(VARIANT_BOOL* r) override {
    return OnRule(Member::Top10_Percent, r, [](const model::ConditionalRule& c, VARIANT_BOOL* out) {
      *out = c.percent ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT get_TopBottom(LONG* r) override {
    return OnRule(Member::Top10_TopBottom, r, [](const model::ConditionalRule& c, LONG* out) {
      *out = c.bottom ? xlc::xlTop10Bottom : xlc::xlTop10Top;
      return S_OK;
    });
  }
  QG_RULE_FORMATS
};

class AboveAverageObject final : public RuleObject<AboveAverageObject, excel::AboveAverage> {
 public:
  QG_XL_TYPE_NAME("AboveAverage")
  QG_COMMON_MEMBERS(AboveAverage)
  QG_FORMAT_MEMBERS(AboveAverage)
  using RuleObject::RuleObject;

  // The package's aboveAverage, equalAverage and stdDev as one XlAboveBelow value.
  HRESULT get_AboveBelow(LONG* r) override {
    return OnRule(Member::AboveAverage_AboveBelow, r, [](const model::ConditionalRule& c, LONG* out) {
      if (c.stdDev > 0) *out = c.aboveAverage ? xlc::xlAboveStdDev : xlc::xlBelowStdDev;
      else if (c.equalAverage) *out = c.aboveAverage ? xlc::xlEqualAboveAverage : xlc::xlEqualBelowAverage;
      else *out = c.aboveAverage ? xlc::xlAboveAverage : xlc::xlBelowAverage;
      return S_OK;
    });
  }
  HRESULT get_NumStdDev(LONG* r) override {
    return OnRule(Member::AboveAverage_NumStdDev, r, [](const model::ConditionalRule& c, LONG* out) {
      *out = c.stdDev;
      return S_OK;
    });
  }
  QG_RULE_FORMATS
};

class UniqueValuesObject final : public RuleObject<UniqueValuesObject, excel::UniqueValues> {
 public:
  QG_XL_TYPE_NAME("UniqueValues")
  QG_COMMON_MEMBERS(UniqueValues)
  QG_FORMAT_MEMBERS(UniqueValues)
  using RuleObject::RuleObject;

  HRESULT get_DupeUnique(LONG* r) override {
    return OnRule(Member::UniqueValues_DupeUnique, r, [](const model::ConditionalRule& c, LONG* out) {
      *out = c.dupeUnique;
      return S_OK;
    });
  }
  QG_RULE_FORMATS
};

// ---- ColorScale ------------------------------------------------------------------------------

// XlConditionValueTypes of a threshold's package type.
LONG ConditionValueType(std::string_view type) {
  if (type == "num") return xlc::xlConditionValueNumber;
  if (type == "min") return xlc::xlConditionValueLowestValue;
  if (type == "max") return xlc::xlConditionValueHighestValue;
  if (type == "percent") return xlc::xlConditionValuePercent;
  if (type == "formula") return xlc::xlConditionValueFormula;
  if (type == "percentile") return xlc::xlConditionValuePercentile;
  if (type == "autoMin") return xlc::xlConditionValueAutomaticMin;
  if (type == "autoMax") return xlc::xlConditionValueAutomaticMax;
  return xlc::xlConditionValueNone;
}

// The number a threshold's text holds, when it is one number and nothing else.
std::optional<double> NumberOf(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    if (c != u' ') ascii.push_back(char(c));
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ascii.empty() || ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return v;
}

class FormatColorObject final : public XlObject<FormatColorObject, excel::FormatColor> {
 public:
  QG_XL_TYPE_NAME("FormatColor")
  FormatColorObject(CoreRef core, model::Rgb rgb) : XlObject(std::move(core)), rgb_(rgb) {}
  HRESULT get_Color(VARIANT* r) override {
    return Get(Member::FormatColor_Color, r, [&](VARIANT* out) {
      SetR8(out, double(rgb_));
      return S_OK;
    });
  }

 private:
  model::Rgb rgb_;
};

class ColorScaleCriterionObject final : public XlObject<ColorScaleCriterionObject, excel::ColorScaleCriterion> {
 public:
  QG_XL_TYPE_NAME("ColorScaleCriterion")
  ColorScaleCriterionObject(CoreRef core, SheetRef sheet, uint32_t rule, size_t index)
      : XlObject(std::move(core)), sheet_(sheet), rule_(rule), index_(index) {}

  HRESULT get_Index(LONG* r) override {
    return Get(Member::ColorScaleCriterion_Index, r, [&](LONG* out) {
      *out = LONG(index_ + 1);
      return S_OK;
    });
  }
  HRESULT get_Type(LONG* r) override {
    return Threshold(Member::ColorScaleCriterion_Type, r, [](const model::CfValue& v, model::Rgb, LONG* out) {
      *out = ConditionValueType(v.type);
      return S_OK;
    });
  }
  HRESULT get_Value(VARIANT* r) override {
    return Threshold(Member::ColorScaleCriterion_Value, r, [](const model::CfValue& v, model::Rgb, VARIANT* out) {
      const LONG type = ConditionValueType(v.type);
      if (type == xlc::xlConditionValueLowestValue || type == xlc::xlConditionValueHighestValue) return S_OK;
      if (type != xlc::xlConditionValueFormula) {
        if (std::optional<double> n = NumberOf(v.value)) {
          SetR8(out, *n);
          return S_OK;
        }
      }
      // A formula, or a number threshold that refers to a cell: the formula as Excel shows it.
      std::u16string f = v.value;
      if (f.empty() || f.front() != u'=') f.insert(f.begin(), u'=');
      out->vt = VT_BSTR;
      out->bstrVal = AllocBstr(formula::CanonicalFormulaText(f));
      return S_OK;
    });
  }
  HRESULT get_FormatColor(excel::FormatColor** r) override {
    return Threshold(Member::ColorScaleCriterion_FormatColor, r,
                     [&](const model::CfValue&, model::Rgb rgb, excel::FormatColor** out) {
                       *out = MakeCom<FormatColorObject>(coreRef(), rgb).Detach();
                       return S_OK;
                     });
  }

 private:
  // The threshold and its colour; a rule that lost either fails.
  template <class O, class F>
  HRESULT Threshold(Member m, O* r, F&& f) {
    return Get(m, r, [&](O* out) -> HRESULT {
      const auto& rules = sheet_.ws().conditionalRules;
      if (rule_ >= rules.size()) return kXlError;
      const model::ConditionalRule& c = rules[rule_];
      if (index_ >= c.thresholds.size() || index_ >= c.colors.size()) return kXlError;
      return f(c.thresholds[index_], c.colors[index_], out);
    });
  }

  SheetRef sheet_;
  uint32_t rule_;
  size_t index_;
};

class ColorScaleCriteriaObject final : public XlObject<ColorScaleCriteriaObject, excel::ColorScaleCriteria> {
 public:
  QG_XL_TYPE_NAME("ColorScaleCriteria")
  ColorScaleCriteriaObject(CoreRef core, SheetRef sheet, uint32_t rule)
      : XlObject(std::move(core)), sheet_(sheet), rule_(rule) {}

  HRESULT get_Count(LONG* r) override {
    return Get(Member::ColorScaleCriteria_Count, r, [&](LONG* out) {
      *out = LONG(Count());
      return S_OK;
    });
  }
  HRESULT get_Item(VARIANT index, excel::ColorScaleCriterion** r) override {
    return Get(Member::ColorScaleCriteria_Item, r, [&](excel::ColorScaleCriterion** out) -> HRESULT {
      LONG i = 0;
      if (HRESULT hr = ArgToLong(index, &i); FAILED(hr)) return hr;
      if (i < 1 || size_t(i) > Count()) return kXlError;
      *out = MakeCom<ColorScaleCriterionObject>(coreRef(), sheet_, rule_, size_t(i - 1)).Detach();
      return S_OK;
    });
  }

 private:
  // Thresholds that have their colour.
  size_t Count() const {
    const auto& rules = sheet_.ws().conditionalRules;
    if (rule_ >= rules.size()) return 0;
    return std::min(rules[rule_].thresholds.size(), rules[rule_].colors.size());
  }

  SheetRef sheet_;
  uint32_t rule_;
};

class ColorScaleObject final : public RuleObject<ColorScaleObject, excel::ColorScale> {
 public:
  QG_XL_TYPE_NAME("ColorScale")
  QG_COMMON_MEMBERS(ColorScale)
  using RuleObject::RuleObject;

  HRESULT get_ColorScaleCriteria(excel::ColorScaleCriteria** r) override {
    return OnRule(Member::ColorScale_ColorScaleCriteria, r,
                  [&](const model::ConditionalRule&, excel::ColorScaleCriteria** out) {
                    *out = MakeCom<ColorScaleCriteriaObject>(coreRef(), sheet_, rule_).Detach();
                    return S_OK;
                  });
  }
};

// ---- Databar, IconSetCondition ---------------------------------------------------------------

class DatabarObject final : public RuleObject<DatabarObject, excel::Databar> {
 public:
  QG_XL_TYPE_NAME("Databar")
  QG_COMMON_MEMBERS(Databar)
  using RuleObject::RuleObject;
};

class IconSetConditionObject final : public RuleObject<IconSetConditionObject, excel::IconSetCondition> {
 public:
  QG_XL_TYPE_NAME("IconSetCondition")
  QG_COMMON_MEMBERS(IconSetCondition)
  using RuleObject::RuleObject;
};

// ---- FormatConditions ------------------------------------------------------------------------

// The object of the rule's kind, as Excel's FormatConditions.Item gives it.
CComPtr<IDispatch> NewRuleObject(const CoreRef& core, const SheetRef& sheet, uint32_t rule) {
  const auto& rules = sheet.ws().conditionalRules;
  const int32_t type = rule < rules.size() ? rules[rule].type : 0;
  auto as = [](auto object) {
    IDispatch* d = nullptr;
    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
    return AdoptRef(d);
  };
  switch (type) {
    case xlc::xlTop10: return as(MakeCom<Top10Object>(core, sheet, rule));
    case xlc::xlAboveAverageCondition: return as(MakeCom<AboveAverageObject>(core, sheet, rule));
    case xlc::xlUniqueValues: return as(MakeCom<UniqueValuesObject>(core, sheet, rule));
    case xlc::xlColorScale: return as(MakeCom<ColorScaleObject>(core, sheet, rule));
    case xlc::xlDatabar: return as(MakeCom<DatabarObject>(core, sheet, rule));
    case xlc::xlIconSets: return as(MakeCom<IconSetConditionObject>(core, sheet, rule));
    default: return as(MakeCom<FormatConditionObject>(core, sheet, rule));
  }
}

class FormatConditionsObject final : public XlObject<FormatConditionsObject, excel::FormatConditions> {
 public:
  QG_XL_TYPE_NAME("FormatConditions")
  FormatConditionsObject(CoreRef core, SheetRef sheet, std::vector<uint32_t> rules)
      : XlObject(std::move(core)), sheet_(sheet), rules_(std::move(rules)) {}

  HRESULT get_Count(LONG* r) override {
    return Get(Member::FormatConditions_Count, r, [&](LONG* out) {
      *out = LONG(rules_.size());
      return S_OK;
    });
  }
  HRESULT Item(VARIANT index, IDispatch** r) override {
    return Get(Member::FormatConditions_Item, r, [&](IDispatch** out) -> HRESULT {
      LONG i = 0;
      if (HRESULT hr = ArgToLong(index, &i); FAILED(hr)) return hr;
      if (i < 1 || size_t(i) > rules_.size()) return kXlError;
      *out = NewRuleObject(coreRef(), sheet_, rules_[size_t(i - 1)]).Detach();
      return S_OK;
    });
  }

 private:
  SheetRef sheet_;
  std::vector<uint32_t> rules_;
};

}  // namespace

CComPtr<excel::FormatConditions> NewFormatConditions(const CoreRef& core, const SheetRef& sheet,
                                                     std::vector<uint32_t> rules) {
  return AdoptRef<excel::FormatConditions>(MakeCom<FormatConditionsObject>(core, sheet, std::move(rules)).Detach());
}

}  // namespace qg::host
