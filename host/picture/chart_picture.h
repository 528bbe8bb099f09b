// The chart renderer: a chart of the workbook model drawn as metafile records from its cached
// series data, the way a copy of the chart as a picture shows it.
//
// Drawn: the chart area (its colour, white when automatic, with a grey border), the title, the
// plot area with value gridlines, axes with tick labels and category labels, the series of the
// types workbooks most often hold (clustered and stacked columns and bars, lines with or without
// markers, pies and doughnuts as pies, scatter with or without lines, areas), data labels (value,
// category, series name, percent, in the labels' or the values' number format), axis titles,
// tick labels in the axis's number format, and the legend where the chart puts it (right, left,
// top, bottom, top right). Series take their colours as the reader resolved them (the theme's
// automatic colours included), the points of a pie theirs; a series without one takes the next
// colour of the Office palette. Types not listed are drawn as clustered columns. Missing values
// (NaN) leave gaps.
#pragma once

#include "host/model/shape.h"
#include "host/picture/painter.h"

namespace qg::picture {

// Draws the chart in the box 0..width x 0..height points of the painter.
void DrawChart(Painter& p, const model::Chart& chart, double widthPt, double heightPt);

// The colour of series (or pie point) i, 0x00BBGGRR, when the chart gives none.
uint32_t DefaultSeriesColor(std::size_t i);

// "Nice" axis bounds and step for data between lo and hi: steps of 1, 2 or 5 times a power of
// ten giving about five to ten intervals, bounds multiples of the step, zero included when the
// data do not straddle far from it.
struct AxisScale {
  double min = 0;
  double max = 1;
  double step = 0.2;
};
AxisScale NiceScale(double lo, double hi);

}  // namespace qg::picture
