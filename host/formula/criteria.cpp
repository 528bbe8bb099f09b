#include "host/formula/criteria.h"

#include "host/formula/text.h"

namespace qg::formula {

Criteria Criteria::Parse(const Value& v, DateSystem dates) {
  Criteria c;
  c.dates_ = dates;
  switch (v.type()) {
    case Value::Type::Empty:
      c.kind_ = Kind::Number;
      c.number_ = 0;
      return c;
    case Value::Type::Number:
      c.kind_ = Kind::Number;
      c.number_ = v.number();
      return c;
    case Value::Type::Bool:
      c.kind_ = Kind::Bool;
      c.boolean_ = v.boolean();
      return c;
    case Value::Type::Error:
      c.kind_ = Kind::Error;
      c.error_ = v.error();
      return c;
    case Value::Type::Array:
      return Parse(v.array().at(0, 0), dates);
    case Value::Type::String:
      break;
  }
  std::u16string_view s = v.string();
  static constexpr struct {
    std::u16string_view text;
    Op op;
  } kOps[] = {{u"<=", Op::Le}, {u">=", Op::Ge}, {u"<>", Op::Ne}, {u"<", Op::Lt}, {u">", Op::Gt}, {u"=", Op::Eq}};
  c.no_operator_ = true;
  for (const auto& o : kOps) {
    if (s.substr(0, o.text.size()) == o.text) {
      c.op_ = o.op;
      c.no_operator_ = false;
      s.remove_prefix(o.text.size());
      break;
    }
  }
  ErrorCode e;
  if (s.empty()) {
    c.kind_ = Kind::Text;
  } else if (auto d = TextToNumber(s, dates)) {
    c.kind_ = Kind::Number;
    c.number_ = *d;
  } else if (CompareTextNoCase(s, u"TRUE") == 0 || CompareTextNoCase(s, u"FALSE") == 0) {
    c.kind_ = Kind::Bool;
    c.boolean_ = FoldUpper(s[0]) == u'T';
  } else if (ParseErrorText(s, &e)) {
    c.kind_ = Kind::Error;
    c.error_ = e;
  } else {
    c.kind_ = Kind::Text;
    c.wildcards_ = (c.op_ == Op::Eq || c.op_ == Op::Ne) && HasWildcards(s);
  }
  c.text_ = std::u16string(s);
  return c;
}

bool Criteria::MatchesEqual(const Value& cell) const {
  switch (kind_) {
    case Kind::Number:
      if (cell.is_number()) return NumbersEqual(cell.number(), number_);
      if (cell.is_string()) {
        const auto d = TextToNumber(cell.string(), dates_);
        return d && NumbersEqual(*d, number_);
      }
      return false;
    case Kind::Bool:
      return cell.is_bool() && cell.boolean() == boolean_;
    case Kind::Error:
      return cell.is_error() && cell.error() == error_;
    case Kind::Text:
      if (text_.empty()) {
        // "" takes blank cells and empty text; "=" and "<>" look at blank cells only.
        return cell.is_empty() || (no_operator_ && cell.is_string() && cell.string().empty());
      }
      if (!cell.is_string()) return false;
      if (wildcards_) return WildcardMatch(text_, cell.string(), true);
      return CompareTextNoCase(text_, cell.string()) == 0;
  }
  return false;
}

bool Criteria::OrderHolds(int cmp) const {
  switch (op_) {
    case Op::Lt: return cmp < 0;
    case Op::Le: return cmp <= 0;
    case Op::Gt: return cmp > 0;
    case Op::Ge: return cmp >= 0;
    default: return false;
  }
}

bool Criteria::Matches(const Value& cell) const {
  if (op_ == Op::Eq) return MatchesEqual(cell);
  if (op_ == Op::Ne) return !MatchesEqual(cell);
  switch (kind_) {
    case Kind::Number:
      if (!cell.is_number()) return false;
      if (NumbersEqual(cell.number(), number_)) return OrderHolds(0);
      return OrderHolds(cell.number() < number_ ? -1 : 1);
    case Kind::Text:
      return cell.is_string() && OrderHolds(CompareTextNoCase(cell.string(), text_));
    case Kind::Bool:
      return cell.is_bool() && OrderHolds(cell.boolean() == boolean_ ? 0 : (cell.boolean() ? 1 : -1));
    case Kind::Error:
      return false;
  }
  return false;
}

}  // namespace qg::formula
