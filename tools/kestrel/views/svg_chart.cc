/*
 * Draws labelled values as a horizontal bar chart in SVG text, placed in whole pixels. SvgBarChart
 * goes over the bars twice: first for the largest value and the longest label, on which the scale
 * and the common left edge depend, then to write each row's label, bar and value.
 */
#include "kestrel/views/svg_chart.h"

#include <algorithm>

#include "kestrel/views/html_page.h"

namespace nodlog::kestrel {

int ChartGeometry::BarLength(int64_t value, int64_t largest) {
  if (value <= 0 || largest <= 0) return 0;
  // Rounds half up in whole numbers: 2 of 3 gives (1600 + 3) / 6 = 267. The product has to fit
  // int64_t, which it does for values up to 10^16.
  const int64_t length = (value * kBarLength * 2 + largest) / (largest * 2);
  // 1 of 1000 rounds to 0 and is raised to 1, so that a small value still shows.
  return static_cast<int>(std::max<int64_t>(length, 1));
}

int ChartGeometry::BarLeft(size_t characters) {
  // The 12 is the 6 pixels between label and bar and 6 more at the left edge. 20 characters need
  // 212 and stay at 220; 21 move the bars to 222.
  return std::max(kBarLeft, 12 + kLabelCharWidth * static_cast<int>(characters));
}

namespace {
// The characters of UTF-8 text (continuation bytes are none).
size_t Characters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string SvgBarChart(const std::vector<ChartBar>& bars, std::string_view title,
                        std::string_view color) {
  using G = ChartGeometry;
  int64_t largest = 0;
  size_t longest = 0;
  for (const auto& b : bars) {
    largest = std::max(largest, b.value);
    longest = std::max(longest, Characters(b.label));
  }
  const int bar_left = G::BarLeft(longest);
  // The chart widens by as much as the bars move right, so bars and values keep their room: 25
  // characters give 700 - 220 + 262 = 742.
  const int width = G::kWidth - G::kBarLeft + bar_left;
  const int height = G::kRowHeight * static_cast<int>(bars.size());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" role=\"img\" aria-label=\"" + HtmlEscape(title) +
                    "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    const int top = G::kRowHeight * static_cast<int>(i);
    // The text's baseline, 2 pixels above the bar's lower edge: 15 in row 0, whose bar ends at 17.
    const int text_y = top + G::kBarTop + G::kBarHeight - 2;
    const int length = G::BarLength(bars[i].value, largest);
    svg += "<text x=\"" + std::to_string(bar_left - 6) + "\" y=\"" + std::to_string(text_y) +
           "\" text-anchor=\"end\">" + HtmlEscape(bars[i].label) + "</text>";
    if (length > 0) {
      svg += "<rect x=\"" + std::to_string(bar_left) + "\" y=\"" +
             std::to_string(top + G::kBarTop) + "\" width=\"" + std::to_string(length) +
             "\" height=\"" + std::to_string(G::kBarHeight) + "\" fill=\"" + std::string(color) +
             "\" shape-rendering=\"crispEdges\"/>";
    }
    // Written without a bar too: a value of 0 then stands 6 pixels right of the bars' left edge.
    svg += "<text x=\"" + std::to_string(bar_left + length + 6) + "\" y=\"" +
           std::to_string(text_y) + "\">" + std::to_string(bars[i].value) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace nodlog::kestrel
