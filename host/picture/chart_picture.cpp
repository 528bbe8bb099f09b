#include "host/picture/chart_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/numfmt/number_format.h"

namespace qg::picture {

namespace {

namespace xlc = model::xlc;
constexpr double kPi = 3.14159265358979323846;

enum class Family { Column, Bar, Line, Pie, Scatter, Area };

struct Kind {
  Family family = Family::Column;
  bool stacked = false;
  bool percent = false;
  bool markers = false;
  bool lines = true;
};

Kind KindOf(int32_t type) {
  switch (type) {
    case xlc::xlColumnStacked: return {Family::Column, true, false};
    case xlc::xlColumnStacked100: return {Family::Column, true, true};
    case xlc::xlBarClustered: return {Family::Bar};
    case xlc::xlBarStacked: return {Family::Bar, true, false};
    case xlc::xlBarStacked100: return {Family::Bar, true, true};
    case xlc::xlLine: return {Family::Line};
    case xlc::xlLineStacked: return {Family::Line, true, false};
    case xlc::xlLineStacked100: return {Family::Line, true, true};
    case xlc::xlLineMarkers: return {Family::Line, false, false, true};
    case xlc::xlPie:
    case xlc::xlDoughnut:
    case 69:  // exploded pie
    case -4102:  // 3-D pie
      return {Family::Pie};
    case xlc::xlXYScatter: return {Family::Scatter, false, false, true, false};
    case xlc::xlXYScatterLines: return {Family::Scatter, false, false, true, true};
    case 72:  // smooth lines with markers
      return {Family::Scatter, false, false, true, true};
    case 73:  // smooth lines
    case 75:  // lines without markers
      return {Family::Scatter, false, false, false, true};
    case xlc::xlArea: return {Family::Area};
    case xlc::xlAreaStacked: return {Family::Area, true, false};
    case xlc::xlAreaStacked100: return {Family::Area, true, true};
    default: return {Family::Column};
  }
}

const uint32_t kPalette[] = {
    model::RgbFromHex(0x4472C4), model::RgbFromHex(0xED7D31), model::RgbFromHex(0xA5A5A5),
    model::RgbFromHex(0xFFC000), model::RgbFromHex(0x5B9BD5), model::RgbFromHex(0x70AD47),
    model::RgbFromHex(0x264478), model::RgbFromHex(0x9E480E), model::RgbFromHex(0x636363),
    model::RgbFromHex(0x997300), model::RgbFromHex(0x255E91), model::RgbFromHex(0x43682B)};

constexpr uint32_t kGrid = model::RgbFromHex(0xD9D9D9);
constexpr uint32_t kAxis = model::RgbFromHex(0x808080);
constexpr uint32_t kLabel = model::RgbFromHex(0x595959);

// Short text of an axis value: up to four significant decimals, no trailing zeros.
std::u16string Number(double v) {
  if (std::fabs(v) < 1e-12) v = 0;
  char text[40];
  std::snprintf(text, sizeof(text), "%.10g", v);
  std::string s(text);
  if (std::fabs(v) >= 1e-4 && std::fabs(v) < 1e15 && s.find('e') == std::string::npos) {
    std::snprintf(text, sizeof(text), "%.4f", v);
    s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return std::u16string(s.begin(), s.end());
}

bool Finite(double v) { return std::isfinite(v); }

// A number in a format code (an axis's, a label's); the short form above when the code is empty
// or General.
std::u16string Formatted(double v, const std::u16string& code) {
  if (code.empty() || code == u"General") return Number(v);
  return numfmt::FormatCellValue(numfmt::CellValue::Number(v), code, {}).text;
}

// The text of a data label: the parts it shows, joined by ", " as Excel joins them.
std::u16string LabelText(const model::ChartSeries& s, std::size_t i, double percent) {
  const model::ChartDataLabels& l = s.labels;
  std::u16string out;
  auto add = [&](const std::u16string& part) {
    if (!out.empty()) out += u", ";
    out += part;
  };
  if (l.showSeriesName) add(s.name);
  if (l.showCategory && i < s.categories.size()) add(s.categories[i]);
  if (l.showValue && i < s.values.size())
    add(Formatted(s.values[i], !l.formatCode.empty() ? l.formatCode : s.formatCode));
  if (l.showPercent && Finite(percent)) add(Formatted(percent, u"0%"));
  return out;
}

std::u16string SeriesName(const model::ChartSeries& s, std::size_t i) {
  if (!s.name.empty()) return s.name;
  const std::string n = "Series" + std::to_string(i + 1);
  return std::u16string(n.begin(), n.end());
}

}  // namespace

uint32_t DefaultSeriesColor(std::size_t i) { return kPalette[i % std::size(kPalette)]; }

AxisScale NiceScale(double lo, double hi) {
  AxisScale a;
  if (!Finite(lo) || !Finite(hi)) return a;
  if (lo > hi) std::swap(lo, hi);
  const double dataHi = hi;
  if (hi - lo < 1e-12) {
    // One value: the axis runs from zero to it (or to one when it is zero).
    if (hi > 0) lo = 0;
    else if (lo < 0) hi = 0;
    else hi = 1;
  }
  // Zero stays on the axis unless the data lie far from it.
  if (lo > 0 && lo < hi * 5.0 / 6.0) lo = 0;
  if (hi < 0 && hi > lo * 5.0 / 6.0) hi = 0;
  const double raw = (hi - lo) / 8.0;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double frac = raw / mag;
  const double step = (frac <= 1 ? 1 : frac <= 2 ? 2 : frac <= 5 ? 5 : 10) * mag;
  a.step = step;
  a.min = std::floor(lo / step + 1e-9) * step;
  a.max = std::ceil(hi / step - 1e-9) * step;
  if (a.max <= a.min) a.max = a.min + step;
  // Headroom above bars that start at zero and reach a gridline.
  if (a.min == 0 && dataHi > 0 && a.max - dataHi < step * 0.05) a.max += step;
  return a;
}

void DrawChart(Painter& p, const model::Chart& chart, double W, double H) {
  if (W <= 0 || H <= 0) return;
  const Stroke noLine{false};
  const Stroke border{true, model::RgbFromHex(0xD9D9D9), 0.75, kPenSolid};
  p.Rectangle(0, 0, W, H, border, Paint{true, chart.chartAreaColor.rgbOr(model::kWhite)});

  const int32_t type = chart.chartType ? chart.chartType
                                       : (chart.series.empty() ? xlc::xlColumnClustered : chart.series[0].chartType);
  const Kind kind = KindOf(type);
  const std::size_t nSeries = chart.series.size();

  // Title.
  double top = 6;
  std::u16string title = chart.title;
  if (title.empty() && chart.hasTitle && nSeries == 1) title = chart.series[0].name;
  if (chart.hasTitle && !title.empty()) {
    TextStyle ts;
    ts.sizePt = std::clamp(H / 14, 8.0, 14.0);
    ts.color = kLabel;
    p.Text(W / 2, top, title, ts, kAlignCenter | kAlignTop);
    top += ts.sizePt * 1.6;
  }

  TextStyle label;
  label.sizePt = std::clamp(H / 22, 6.0, 9.0);
  label.color = kLabel;

  // Legend on the right: one entry per series, or per point for a pie.
  double right = W - 8;
  std::vector<std::pair<std::u16string, uint32_t>> legend;
  const auto pointColor = [&](const model::ChartSeries& s, std::size_t i) {
    return i < s.pointColors.size() ? s.pointColors[i].rgbOr(DefaultSeriesColor(i)) : DefaultSeriesColor(i);
  };
  if (kind.family == Family::Pie && nSeries > 0) {
    const auto& s = chart.series[0];
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      std::u16string name = i < s.categories.size() ? s.categories[i] : Number(static_cast<double>(i + 1));
      legend.emplace_back(name, pointColor(s, i));
    }
  } else {
    for (std::size_t i = 0; i < nSeries; ++i)
      legend.emplace_back(SeriesName(chart.series[i], i), chart.series[i].color.rgbOr(DefaultSeriesColor(i)));
  }
  // The legend's place: on the right (also "tr", at the top), on the left, or in a row at the
  // top or bottom; the plot takes the rest.
  double left0 = 8, bottom0 = H - 6;
  if (chart.hasLegend && !legend.empty()) {
    const std::string& pos = chart.legendPosition;
    const double row = label.sizePt * 1.5, swatch = label.sizePt * 0.8, gapAfter = label.sizePt * 0.4;
    auto entry = [&](double x, double y, const std::u16string& name, uint32_t color) {
      p.Rectangle(x, y + row * 0.2, x + swatch, y + row * 0.2 + swatch, noLine, Paint{true, color});
      p.Text(x + label.sizePt * 1.2, y, name, label, kAlignLeft | kAlignTop);
    };
    if (pos == "t" || pos == "b") {
      double total = 0;
      for (const auto& [name, color] : legend) total += label.sizePt * 1.2 + Painter::TextWidth(name, label) + gapAfter * 2;
      double x = std::max(4.0, (W - total) / 2);
      const double y = pos == "t" ? top : H - 6 - row;
      for (const auto& [name, color] : legend) {
        const double w = label.sizePt * 1.2 + Painter::TextWidth(name, label) + gapAfter * 2;
        if (x + w > W) break;
        entry(x, y, name, color);
        x += w;
      }
      if (pos == "t") top += row + 2;
      else bottom0 = H - 6 - row - 2;
    } else {
      double widest = 0;
      for (const auto& [name, color] : legend) widest = std::max(widest, Painter::TextWidth(name, label));
      const double legendW = std::min(widest + label.sizePt * 1.8, W * 0.35);
      const double lx = pos == "l" ? 6 : W - 6 - legendW;
      double ly = pos == "tr" ? top : std::max(top, (H - row * static_cast<double>(legend.size())) / 2);
      for (const auto& [name, color] : legend) {
        if (ly + row > H) break;
        entry(lx, ly, name, color);
        ly += row;
      }
      if (pos == "l") left0 = lx + legendW + 8;
      else right = lx - 8;
    }
  }


  if (right <= left0 + 10 || bottom0 <= top + 10) return;

  // Pie: the first series, slices clockwise from twelve o'clock.
  if (kind.family == Family::Pie) {
    if (nSeries == 0) return;
    const auto& s = chart.series[0];
    double total = 0;
    for (double v : s.values)
      if (Finite(v) && v > 0) total += v;
    const double d = std::min(right - left0, bottom0 - top);
    const double cx = (left0 + right) / 2, cy = (top + bottom0) / 2;
    if (total <= 0 || d <= 0) return;
    double angle = 90;  // counter-clockwise degrees from the x axis
    const Stroke edge{true, model::kWhite, 1, kPenSolid};
    std::vector<std::pair<double, std::size_t>> middles;  // each slice's middle angle, for its label
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const double v = s.values[i];
      if (!Finite(v) || v <= 0) continue;
      const double sweep = v / total * 360;
      // Clockwise from angle to angle - sweep is counter-clockwise from angle - sweep to angle.
      if (sweep >= 359.999)
        p.Ellipse(cx - d / 2, cy - d / 2, cx + d / 2, cy + d / 2, edge, Paint{true, pointColor(s, i)});
      else
        p.Pie(cx - d / 2, cy - d / 2, cx + d / 2, cy + d / 2, angle - sweep, angle, edge, Paint{true, pointColor(s, i)});
      middles.emplace_back(angle - sweep / 2, i);
      angle -= sweep;
    }
    if (s.labels.Any()) {
      // Inside each slice, two thirds of the way out ("bestFit" and "ctr" alike), outside for "outEnd".
      const double r = d / 2 * (s.labels.position == "outEnd" ? 1.12 : 0.65);
      for (const auto& [mid, i] : middles) {
        const double a = mid * kPi / 180;
        p.Text(cx + r * std::cos(a), cy - r * std::sin(a) - label.sizePt * 0.6, LabelText(s, i, s.values[i] / total), label,
               kAlignCenter | kAlignTop);
      }
    }
    return;
  }

  // Value range over the series (stacked sums for stacked kinds, 0..100 for percent).
  std::size_t nPoints = 0;
  for (const auto& s : chart.series) nPoints = std::max(nPoints, s.values.size());
  const bool scatter = kind.family == Family::Scatter;
  double lo = 0, hi = 0, xlo = 0, xhi = 0;
  bool any = false, anyX = false;
  std::vector<double> posSum(nPoints, 0), negSum(nPoints, 0), absSum(nPoints, 0);
  for (const auto& s : chart.series) {
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const double v = s.values[i];
      if (!Finite(v)) continue;
      (v >= 0 ? posSum : negSum)[i] += v;
      absSum[i] += std::fabs(v);
      if (!kind.stacked) {
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
      }
      if (scatter) {
        const double x = i < s.xValues.size() && Finite(s.xValues[i]) ? s.xValues[i] : static_cast<double>(i + 1);
        xlo = anyX ? std::min(xlo, x) : x;
        xhi = anyX ? std::max(xhi, x) : x;
        anyX = true;
      }
    }
  }
  if (kind.stacked) {
    for (std::size_t i = 0; i < nPoints; ++i) {
      const double a = kind.percent ? (absSum[i] > 0 ? -100 * -negSum[i] / absSum[i] : 0) : negSum[i];
      const double b = kind.percent ? (absSum[i] > 0 ? 100 * posSum[i] / absSum[i] : 0) : posSum[i];
      lo = any ? std::min(lo, a) : a;
      hi = any ? std::max(hi, b) : b;
      any = true;
    }
  }
  if (!any) {
    lo = 0;
    hi = 1;
  }
  const AxisScale vs = NiceScale(lo, hi);
  // Tick labels in the axis's own format, else in the first series' (the source's) format.
  const std::u16string sourceFormat = chart.series.empty() ? std::u16string() : chart.series[0].formatCode;
  const std::u16string valueFormat = !chart.valueAxis.formatCode.empty() ? chart.valueAxis.formatCode
                                     : kind.percent ? std::u16string(u"0%")
                                                    : sourceFormat;
  auto valueText = [&](double v) { return Formatted(kind.percent ? v / 100 : v, valueFormat); };
  const std::u16string xFormat = chart.categoryAxis.formatCode;
  const AxisScale xs = scatter ? NiceScale(xlo, anyX ? xhi : 1) : AxisScale{};
  const bool horizontal = kind.family == Family::Bar;

  // Plot box: room for the value labels on one side and the category labels on the other.
  double valueLabelW = 0;
  for (double v = vs.min; v <= vs.max + vs.step / 2; v += vs.step)
    valueLabelW = std::max(valueLabelW, Painter::TextWidth(valueText(v), label));
  double categoryLabelW = 0;
  if (nPoints > 0 && !chart.series.empty())
    for (const auto& c : chart.series[0].categories) categoryLabelW = std::max(categoryLabelW, Painter::TextWidth(c, label));
  const double labelH = label.sizePt * 1.4;
  // Axis titles: the vertical axis's turned a quarter left of the plot, the horizontal one's below
  // its labels.
  const model::ChartAxis& verticalAxis = horizontal ? chart.categoryAxis : chart.valueAxis;
  const model::ChartAxis& horizontalAxis = horizontal ? chart.valueAxis : chart.categoryAxis;
  TextStyle axisTitle = label;
  axisTitle.bold = true;
  const double titleH = axisTitle.sizePt * 1.4;
  const bool verticalTitle = !verticalAxis.title.empty() && !verticalAxis.deleted;
  const bool horizontalTitle = !horizontalAxis.title.empty() && !horizontalAxis.deleted;
  if (verticalTitle) left0 += titleH;
  if (horizontalTitle) bottom0 -= titleH;
  double pl = left0 + (horizontal ? std::min(categoryLabelW, W * 0.3) : valueLabelW) + 4;
  double pr = right;
  double pt = top + label.sizePt / 2;
  double pb = bottom0 - labelH;
  if (verticalTitle) {
    TextStyle turned = axisTitle;
    turned.escapementTenths = 900;
    p.Text(left0 - titleH, (pt + pb) / 2, verticalAxis.title, turned, kAlignCenter | kAlignTop);
  }
  if (horizontalTitle) p.Text((pl + pr) / 2, bottom0 + 2, horizontalAxis.title, axisTitle, kAlignCenter | kAlignTop);
  if (pr - pl < 10 || pb - pt < 10) return;

  auto valuePos = [&](double v) {
    const double f = (v - vs.min) / (vs.max - vs.min);
    return horizontal ? pl + f * (pr - pl) : pb - f * (pb - pt);
  };
  auto xPos = [&](double x) { return pl + (x - xs.min) / (xs.max - xs.min) * (pr - pl); };

  // Gridlines and value labels.
  const Stroke grid{true, kGrid, 0.75, kPenSolid};
  for (double v = vs.min; v <= vs.max + vs.step / 2; v += vs.step) {
    const double at = valuePos(v);
    if (horizontal) {
      p.Line(at, pt, at, pb, grid);
      p.Text(at, pb + 2, valueText(v), label, kAlignCenter | kAlignTop);
    } else {
      p.Line(pl, at, pr, at, grid);
      p.Text(pl - 3, at - label.sizePt * 0.6, valueText(v), label, kAlignRight | kAlignTop);
    }
  }
  const Stroke axis{true, kAxis, 0.75, kPenSolid};
  const double zero = valuePos(std::clamp(0.0, vs.min, vs.max));

  // Categories.
  const std::size_t nCats = std::max<std::size_t>(nPoints, 1);
  const double catLen = (horizontal ? (pb - pt) : (pr - pl)) / static_cast<double>(nCats);
  auto catCentre = [&](std::size_t i) {
    return horizontal ? pt + catLen * (static_cast<double>(i) + 0.5) : pl + catLen * (static_cast<double>(i) + 0.5);
  };
  if (scatter) {
    for (double x = xs.min; x <= xs.max + xs.step / 2; x += xs.step) {
      p.Line(xPos(x), pb, xPos(x), pb + 3, axis);
      p.Text(xPos(x), pb + 2, Formatted(x, xFormat), label, kAlignCenter | kAlignTop);
    }
    p.Line(pl, pb, pr, pb, axis);
  } else {
    const auto* cats = chart.series.empty() ? nullptr : &chart.series[0].categories;
    // Every k-th label when they would overlap.
    std::size_t every = 1;
    if (!horizontal && cats && !cats->empty())
      every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((categoryLabelW + 4) / std::max(catLen, 1.0))));
    for (std::size_t i = 0; i < nPoints; ++i) {
      std::u16string name = cats && i < cats->size() ? (*cats)[i] : Number(static_cast<double>(i + 1));
      if (i % every) continue;
      if (horizontal)
        p.Text(pl - 3, catCentre(i) - label.sizePt * 0.6, name, label, kAlignRight | kAlignTop);
      else
        p.Text(catCentre(i), pb + 2, name, label, kAlignCenter | kAlignTop);
    }
    if (horizontal) p.Line(zero, pt, zero, pb, axis);
    else p.Line(pl, zero, pr, zero, axis);
  }

  // Series.
  std::vector<double> basePos(nPoints, 0), baseNeg(nPoints, 0);
  const double gap = 1.5;  // the gap between clusters, in bar widths
  for (std::size_t si = 0; si < nSeries; ++si) {
    const auto& s = chart.series[si];
    const uint32_t color = s.color.rgbOr(DefaultSeriesColor(si));
    const Paint fill{true, color};
    auto scaled = [&](std::size_t i) {
      const double v = s.values[i];
      if (!kind.percent) return v;
      return absSum[i] > 0 ? 100 * v / absSum[i] : 0.0;
    };
    switch (kind.family) {
      case Family::Column:
      case Family::Bar: {
        const double slots = kind.stacked ? 1 : static_cast<double>(nSeries);
        const double barLen = catLen / (slots + gap);
        for (std::size_t i = 0; i < s.values.size(); ++i) {
          if (!Finite(s.values[i])) continue;
          const double v = scaled(i);
          double from = 0, to = v;
          if (kind.stacked) {
            double& base = v >= 0 ? basePos[i] : baseNeg[i];
            from = base;
            to = base + v;
            base = to;
          }
          const double start = catCentre(i) - catLen / 2 + barLen * gap / 2 +
                               (kind.stacked ? 0 : barLen * static_cast<double>(si));
          const double a = valuePos(std::clamp(from, vs.min, vs.max)), b = valuePos(std::clamp(to, vs.min, vs.max));
          if (horizontal)
            p.Rectangle(std::min(a, b), start, std::max(a, b), start + barLen, noLine, fill);
          else
            p.Rectangle(start, std::min(a, b), start + barLen, std::max(a, b), noLine, fill);
          if (s.labels.Any()) {
            // At the bar's end outside it ("outEnd", the default of clustered bars), else in its middle.
            const bool outside = s.labels.position.empty() ? !kind.stacked : s.labels.position == "outEnd";
            const std::u16string text = LabelText(s, i, absSum[i] > 0 ? s.values[i] / absSum[i] : NAN);
            const double mid = start + barLen / 2;
            if (horizontal)
              p.Text(outside ? std::max(a, b) + 2 : (a + b) / 2, mid - label.sizePt * 0.6, text, label,
                     (outside ? kAlignLeft : kAlignCenter) | kAlignTop);
            else
              p.Text(mid, outside ? std::min(a, b) - label.sizePt * 1.3 : (a + b) / 2 - label.sizePt * 0.6, text, label,
                     kAlignCenter | kAlignTop);
          }
        }
        break;
      }
      case Family::Line:
      case Family::Area: {
        std::vector<std::pair<double, double>> run;
        std::vector<std::pair<double, double>> lower;
        auto flush = [&] {
          if (kind.family == Family::Area && run.size() >= 2) {
            std::vector<std::pair<double, double>> poly = run;
            if (lower.size() == run.size()) poly.insert(poly.end(), lower.rbegin(), lower.rend());
            else {
              poly.emplace_back(run.back().first, zero);
              poly.emplace_back(run.front().first, zero);
            }
            p.Polygon(poly, noLine, fill);
          } else if (run.size() >= 2) {
            p.Polyline(run, Stroke{true, color, 2.25, kPenSolid});
          }
          run.clear();
          lower.clear();
        };
        for (std::size_t i = 0; i < s.values.size(); ++i) {
          if (!Finite(s.values[i])) {
            flush();
            continue;
          }
          double v = scaled(i);
          double below = 0;
          if (kind.stacked) {
            below = basePos[i];
            v += basePos[i];
            basePos[i] = v;
          }
          run.emplace_back(catCentre(i), valuePos(std::clamp(v, vs.min, vs.max)));
          if (kind.stacked) lower.emplace_back(catCentre(i), valuePos(std::clamp(below, vs.min, vs.max)));
          if (kind.markers) {
            const double m = 2.5;
            p.Rectangle(catCentre(i) - m, run.back().second - m, catCentre(i) + m, run.back().second + m, noLine, fill);
          }
          if (s.labels.Any())  // above the point ("t", the default of lines)
            p.Text(catCentre(i), run.back().second - label.sizePt * 1.5, LabelText(s, i, NAN), label, kAlignCenter | kAlignTop);
        }
        flush();
        break;
      }
      case Family::Scatter: {
        std::vector<std::pair<double, double>> run;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
          if (!Finite(s.values[i])) continue;
          const double x = i < s.xValues.size() && Finite(s.xValues[i]) ? s.xValues[i] : static_cast<double>(i + 1);
          run.emplace_back(xPos(std::clamp(x, xs.min, xs.max)), valuePos(std::clamp(s.values[i], vs.min, vs.max)));
        }
        if (kind.lines && run.size() >= 2) p.Polyline(run, Stroke{true, color, 2.25, kPenSolid});
        if (kind.markers)
          for (const auto& [x, y] : run) p.Ellipse(x - 2.5, y - 2.5, x + 2.5, y + 2.5, noLine, fill);
        if (s.labels.Any())  // to the right of the point ("r", the default of scatter)
          for (std::size_t i = 0, k = 0; i < s.values.size(); ++i)
            if (Finite(s.values[i]) && k < run.size()) {
              p.Text(run[k].first + 4, run[k].second - label.sizePt * 0.6, LabelText(s, i, NAN), label, kAlignLeft | kAlignTop);
              ++k;
            }
        break;
      }
      case Family::Pie: break;
    }
  }
  (void)kPi;
}

}  // namespace qg::picture
