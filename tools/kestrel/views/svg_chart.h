#ifndef NODLOG_TOOLS_KESTREL_VIEWS_SVG_CHART_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_SVG_CHART_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog::kestrel {

struct ChartBar {
  std::string label;  // UTF-8
  int64_t value = 0;
};

// The geometry of a chart, in CSS pixels from the SVG's top left corner: row i is
// kRowHeight high from y = kRowHeight x i, its label right-aligned before x = BarLeft, its
// bar from x = BarLeft, kBarHeight high from kBarTop below the row's top, as long as
// kBarLength x value / the largest value (rounded, at least 1 pixel for a value above 0; no
// bar for 0), its value written after the bar. BarLeft is kBarLeft, or further right when
// the longest label needs it, so that no label is cut at the chart's left edge.
struct ChartGeometry {
  static constexpr int kRowHeight = 20;
  static constexpr int kBarTop = 3;
  static constexpr int kBarHeight = 14;
  static constexpr int kBarLeft = 220;
  static constexpr int kBarLength = 400;
  static constexpr int kWidth = kBarLeft + kBarLength + 80;
  // Room a label takes, a character wider than any character of the chart's font.
  static constexpr int kLabelCharWidth = 10;
  // The length of the bar of `value` when the largest is `largest`.
  static int BarLength(int64_t value, int64_t largest);
  // Where the bars start when the longest label has `characters` characters.
  static int BarLeft(size_t characters);
};

// A horizontal bar chart as an inline <svg> element: one row per bar in order, bars filled
// with `color` ("#RRGGBB") and drawn with crisp edges.
std::string SvgBarChart(const std::vector<ChartBar>& bars, std::string_view title,
                        std::string_view color);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_SVG_CHART_H_
