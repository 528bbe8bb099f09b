#include "host/numfmt/number_format.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "host/numfmt/internal/decimal.h"
#include "host/numfmt/internal/format_code.h"
#include "host/numfmt/internal/render.h"

namespace qg::numfmt {

using detail::Condition;
using detail::FormatCode;
using detail::Output;
using detail::Section;
using detail::SectionKind;

namespace {

// A value that cannot be shown, without a width to fill.
constexpr int kHashesWithoutWidth = 8;
// The characters of General in a wide enough column.
constexpr int kGeneralDigits = 11;

// The default palette, 0xRRGGBB as usually written (converted on the way out).
constexpr std::uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

const FormatCode& GeneralFormat() {
  static const FormatCode general = detail::ParseFormatCode(u"General");
  return general;
}

// What the fit rule measures with.
struct Fit {
  bool active = false;
  double available = 0;
  Font font;

  explicit Fit(const FormatContext& c) {
    if (!(c.columnWidthPt >= 0) || !std::isfinite(c.columnWidthPt)) return;
    active = true;
    available = AvailableWidthPx(c.columnWidthPt);
    font = c.font ? *c.font : FontMetrics::Default().Resolve(FontSpec{});
  }

  double Width(const Output& o) const {
    double w = font.TextWidthPx(o.text);
    for (char16_t x : o.skipped) w += font.CharWidthPx(x) - font.CharWidthPx(U' ');
    return w;
  }

  std::u16string Hashes() const {
    if (!active) return std::u16string(kHashesWithoutWidth, u'#');
    double w = font.CharWidthPx(U'#');
    int n = w > 0 ? static_cast<int>(std::floor(available / w)) : 0;
    if (n < 0) n = 0;
    if (n > 1024) n = 1024;
    return std::u16string(static_cast<std::size_t>(n), u'#');
  }
};

// The section that shows number x, whether it drops the sign of a negative x; -1 when none.
int ChooseSection(const FormatCode& f, double x, bool* dropSign) {
  *dropSign = false;
  const int n = f.numericSections;
  if (!f.hasConditions) {
    if (n <= 1) return 0;
    if (x < 0) {
      *dropSign = true;
      return 1;
    }
    if (x == 0 && n >= 3) return 2;
    return 0;
  }
  auto cond = [&](int i) -> const Condition& { return f.sections[static_cast<std::size_t>(i)].condition; };
  auto pick = [&](int i, bool negativeOnly) {
    *dropSign = x < 0 && negativeOnly;
    return i;
  };
  // The first section: its condition, else >= 0 (> 0 when a third section takes zero).
  const Condition& c0 = cond(0);
  const bool c0set = c0.op != Condition::Op::None;
  if (c0set ? c0.Test(x) : (n == 1 || (n >= 3 ? x > 0 : x >= 0))) return pick(0, c0set && c0.OnlyNegative());
  if (n >= 2) {
    const Condition& c1 = cond(1);
    if (c1.op != Condition::Op::None) {
      if (c1.Test(x)) return pick(1, c1.OnlyNegative());
    } else if (n == 2) {
      return pick(1, false);  // the rest
    } else if (x < 0) {
      return pick(1, true);   // pos;neg;zero with a condition elsewhere
    }
  }
  if (n >= 3) {
    const Condition& c2 = cond(2);
    if (c2.op == Condition::Op::None || c2.Test(x)) return pick(2, c2.op != Condition::Op::None && c2.OnlyNegative());
  }
  return -1;
}

void Finish(Output& out, const Fit& fit, bool mayOverflow, FormatResult& r) {
  const double width = fit.active ? fit.Width(out) : 0;
  r.text = std::move(out.text);
  if (!fit.active) {
    return;
  }
  if (width > fit.available && mayOverflow) {
    r.text = fit.Hashes();
    r.overflow = true;
    return;
  }
  if (out.fillAt != std::u16string::npos && width <= fit.available) {
    double w = fit.font.CharWidthPx(out.fillChar);
    if (w > 0) {
      auto n = static_cast<std::size_t>(std::floor((fit.available - width) / w));
      if (n > 1024) n = 1024;
      r.text.insert(out.fillAt, n, out.fillChar);
    }
  }
}

void SetColor(const Section& s, FormatResult& r) {
  r.colorIndex = s.colorIndex;
  r.color = PaletteColor(s.colorIndex);
}

// General in the room there is: fewer digits, then scientific, then "#" marks.
void FormatGeneralNumber(const Section& s, double x, bool minus, const Fit& fit, FormatResult& r) {
  const double a = std::fabs(x);
  const detail::Decimal d = detail::ToDecimal(a);
  std::u16string text = d.zero() ? std::u16string(u"0") : detail::GeneralText(d, kGeneralDigits);
  if (minus && a != 0) text.insert(text.begin(), u'-');
  SetColor(s, r);
  if (!fit.active || fit.font.TextWidthPx(text) <= fit.available) {
    r.text = std::move(text);
    return;
  }
  for (int budget = kGeneralDigits - 1; budget >= 1 && !d.zero(); --budget) {
    std::u16string t = detail::GeneralText(d, budget);
    if (t.empty()) break;
    if (minus) t.insert(t.begin(), u'-');
    if (fit.font.TextWidthPx(t) <= fit.available) {
      r.text = std::move(t);
      return;
    }
  }
  r.text = fit.Hashes();
  r.overflow = true;
}

FormatResult FormatNumber(const FormatCode& f, double x, const FormatContext& ctx) {
  FormatResult r;
  Fit fit(ctx);
  if (!std::isfinite(x)) {
    r.text = ErrorText(ErrorCode::Num);
    return r;
  }
  if (f.numericSections == 0) {
    return FormatNumber(GeneralFormat(), x, ctx);
  }
  bool dropSign = false;
  int index = ChooseSection(f, x, &dropSign);
  if (index < 0) {
    r.text = fit.Hashes();
    r.overflow = true;
    return r;
  }
  const Section& s = f.sections[static_cast<std::size_t>(index)];
  const bool minus = x < 0 && !dropSign;
  const double a = std::fabs(x);
  const bool numerals = s.numerals.active();
  if (s.kind == SectionKind::General && s.pureGeneral && !numerals) {
    FormatGeneralNumber(s, x, minus, fit, r);
    return r;
  }
  SetColor(s, r);
  Output out;
  out.text.reserve(24);
  if (s.kind == SectionKind::DateTime) {
    if (minus && !ctx.date1904) {
      r.text = fit.Hashes();
      r.overflow = true;
      return r;
    }
    if (minus) out.Add(u'-');
    if (!detail::RenderDate(s, a, ctx.date1904, out)) {
      r.text = fit.Hashes();
      r.overflow = true;
      return r;
    }
  } else {
    if (minus) out.Add(u'-');
    detail::RenderNumber(s, a, out);
    if (numerals) {
      const bool units = s.kind == SectionKind::General || s.kind == SectionKind::Text;
      const std::size_t fill = out.fillAt;
      if (fill != std::u16string::npos) {
        // The fill goes where it was: convert the two sides apart.
        std::u16string head = out.text.substr(0, fill), tail = out.text.substr(fill);
        detail::ConvertNumerals(s.numerals, units, head);
        detail::ConvertNumerals(s.numerals, units, tail);
        out.fillAt = head.size();
        out.text = head + tail;
      } else {
        detail::ConvertNumerals(s.numerals, units, out.text);
      }
    }
  }
  Finish(out, fit, true, r);
  return r;
}

FormatResult FormatText(const FormatCode& f, const std::u16string& text, const FormatContext& ctx) {
  FormatResult r;
  if (f.textSection < 0) {
    r.text = text;
    return r;
  }
  const Section& s = f.sections[static_cast<std::size_t>(f.textSection)];
  SetColor(s, r);
  Output out;
  detail::RenderText(s, text, out);
  Fit fit(ctx);
  Finish(out, fit, false, r);
  return r;
}

struct CodeHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
struct CodeEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
};

}  // namespace

double AvailableWidthPx(double columnWidthPt) {
  if (!(columnWidthPt > 0)) return 0;
  double px = std::round(columnWidthPt * 96.0 / 72.0);
  return px > 5 ? px - 5 : 0;
}

std::uint32_t PaletteColor(int index) {
  if (index < 1 || index > 56) return 0;
  std::uint32_t rgb = kPalette[index - 1];
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

NumberFormat::NumberFormat(std::u16string_view code)
    : code_(code), parsed_(std::make_unique<FormatCode>(detail::ParseFormatCode(code))) {}

NumberFormat::~NumberFormat() = default;

bool NumberFormat::valid() const { return parsed_->valid; }

const std::string& NumberFormat::error() const { return parsed_->error; }

bool NumberFormat::IsDateTime() const {
  return parsed_->numericSections > 0 && parsed_->sections[0].kind == SectionKind::DateTime;
}

bool NumberFormat::IsGeneral() const {
  if (parsed_->numericSections == 0) return true;
  const Section& s = parsed_->sections[0];
  return s.kind == SectionKind::General && s.pureGeneral;
}

bool NumberFormat::HasColors() const {
  for (const Section& s : parsed_->sections)
    if (s.colorIndex != 0) return true;
  return false;
}

FormatResult NumberFormat::Format(const CellValue& value, const FormatContext& context) const {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return {};
    case CellValue::Kind::Boolean: {
      FormatResult r;
      r.text = value.boolean() ? u"TRUE" : u"FALSE";
      return r;
    }
    case CellValue::Kind::Error: {
      FormatResult r;
      r.text = ErrorText(value.error());
      return r;
    }
    case CellValue::Kind::Text:
      return FormatText(*parsed_, value.text(), context);
    case CellValue::Kind::Number:
      break;
  }
  return FormatNumber(*parsed_, value.number(), context);
}

std::shared_ptr<const NumberFormat> NumberFormat::Get(std::u16string_view code) {
  static std::mutex mutex;
  static std::unordered_map<std::u16string, std::shared_ptr<const NumberFormat>, CodeHash, CodeEqual> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(code);
  if (it != cache.end()) return it->second;
  if (cache.size() >= 4096) cache.clear();
  auto format = std::make_shared<const NumberFormat>(code);
  cache.emplace(std::u16string(code), format);
  return format;
}

FormatResult FormatCellValue(const CellValue& value, std::u16string_view code, const FormatContext& context) {
  // The same code usually comes many times in a row (a column of one format).
  thread_local std::shared_ptr<const NumberFormat> last;
  if (!last || last->code() != code) last = NumberFormat::Get(code);
  return last->Format(value, context);
}

}  // namespace qg::numfmt
