#include "kestrel/svg_chart.h"

#include <algorithm>

#include "kestrel/html_page.h"

namespace nodlog::kestrel {

int ChartGeometry::BarLength(int64_t value, int64_t largest) {
  if (value <= 0 || largest <= 0) return 0;
  const int64_t length = (value * kBarLength * 2 + largest) / (largest * 2);
  return static_cast<int>(std::max<int64_t>(length, 1));
}

std::string SvgBarChart(const std::vector<ChartBar>& bars, std::string_view title,
                        std::string_view color) {
  using G = ChartGeometry;
  int64_t largest = 0;
  for (const auto& b : bars) largest = std::max(largest, b.value);
  const int height = G::kRowHeight * static_cast<int>(bars.size());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(G::kWidth) + "\" height=\"" + std::to_string(height) +
                    "\" viewBox=\"0 0 " + std::to_string(G::kWidth) + " " + std::to_string(height) +
                    "\" role=\"img\" aria-label=\"" + HtmlEscape(title) +
                    "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    const int top = G::kRowHeight * static_cast<int>(i);
    const int text_y = top + G::kBarTop + G::kBarHeight - 2;
    const int length = G::BarLength(bars[i].value, largest);
    svg += "<text x=\"" + std::to_string(G::kBarLeft - 6) + "\" y=\"" + std::to_string(text_y) +
           "\" text-anchor=\"end\">" + HtmlEscape(bars[i].label) + "</text>";
    if (length > 0) {
      svg += "<rect x=\"" + std::to_string(G::kBarLeft) + "\" y=\"" +
             std::to_string(top + G::kBarTop) + "\" width=\"" + std::to_string(length) +
             "\" height=\"" + std::to_string(G::kBarHeight) + "\" fill=\"" + std::string(color) +
             "\" shape-rendering=\"crispEdges\"/>";
    }
    svg += "<text x=\"" + std::to_string(G::kBarLeft + length + 6) + "\" y=\"" +
           std::to_string(text_y) + "\">" + std::to_string(bars[i].value) + "</text>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace nodlog::kestrel
