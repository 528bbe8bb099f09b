#include "host/formula/functions.h"

#include <unordered_map>

#include "host/formula/function_util.h"
#include "host/formula/text.h"

namespace qg::formula {

namespace {

using Table = std::unordered_map<std::u16string_view, const FunctionInfo*>;

Table BuildTable() {
  Table t;
  for (const FunctionInfo* list : {kLogicalFunctions, kTextFunctions, kMathFunctions, kStatFunctions,
                                   kDateFunctions, kInfoFunctions, kLookupFunctions, kIfsFunctions}) {
    for (const FunctionInfo* f = list; !f->name.empty(); ++f) t.emplace(f->name, f);
  }
  return t;
}

}  // namespace

std::u16string_view FunctionBaseName(std::u16string_view upper) {
  for (std::u16string_view prefix : {u"_XLFN._XLWS.", u"_XLFN.", u"_XLWS.", u"_XLUDF."}) {
    if (upper.substr(0, prefix.size()) == prefix) {
      upper.remove_prefix(prefix.size());
      break;
    }
  }
  return upper;
}

const FunctionInfo* FindFunction(std::u16string_view name) {
  static const Table table = BuildTable();
  const std::u16string upper = ToUpper(name);
  auto it = table.find(FunctionBaseName(upper));
  return it == table.end() ? nullptr : it->second;
}

bool CollectNumbers(Evaluator& ev, std::span<Operand> args, std::vector<double>* out, Value* err) {
  bool ok = true;
  for (const Operand& o : args) {
    ev.ForEachValue(o, [&](const Value& v, bool inCollection) {
      if (v.is_error()) {
        *err = v;
        ok = false;
        return false;
      }
      if (inCollection) {
        if (v.is_number()) out->push_back(v.number());
        return true;
      }
      const Value n = CoerceNumber(v, ev.dates());
      if (n.is_error()) {
        *err = n;
        ok = false;
        return false;
      }
      out->push_back(n.number());
      return true;
    });
    if (!ok) return false;
  }
  return true;
}

Value OperandArray(Evaluator& ev, const Operand& o) {
  if (o.is_ref) {
    if (o.ref.area_count() != 1) return Value::Error(ErrorCode::Value);
    return ev.AreaArray(o.ref.first);
  }
  if (o.value.is_array() || o.value.is_error()) return o.value;
  auto a = Value::NewArray(1, 1);
  a->cells[0] = o.value;
  return Value::MakeArray(std::move(a));
}

}  // namespace qg::formula
