/*
 * Renders one node list as a column table for a terminal or pipe and as an HTML table. Both
 * renderers keep the given order and read the caller fields only for a node that is on line. Those
 * fields are code page 437: trimmed, then turned into UTF-8 for RenderTable, which counts glyphs,
 * or into escaped HTML. NodePage wraps NodeTableHtml's result in TablePage.
 */
#include "kestrel/views/node_table.h"

#include <utility>

#include "kestrel/views/html_page.h"
#include "kestrel/views/text_table.h"
#include "platform/cp437.h"
#include "support/strings.h"

namespace nodlog::kestrel {

std::string NodeTable(const std::vector<NodeLine>& lines, size_t width) {
  // On a narrow terminal Sec goes first, then Speed, City, Min, On and Since; the node and
  // the name stay.
  static const std::vector<TableColumn> kColumns = {
      {"Node", 6, 1, 0, 0},  {"Name", 27, 2, 10, 0}, {"City", 26, 2, 8, 3}, {"Sec", 5, 2, 0, 1},
      {"Speed", 7, 2, 0, 2}, {"Since", 12, 2, 0, 6}, {"On", 7, 2, 0, 5},    {"Min", 5, 0, 0, 4},
  };
  std::vector<TableRow> rows;
  rows.reserve(lines.size());
  for (const auto& l : lines) {
    const std::string node = std::to_string(l.node);
    if (!l.on_line) {
      rows.push_back({{node, "free"}, {}});
      continue;
    }
    // One cell for each of kColumns, in the same order; in a shorter row the last cell would run
    // on over the columns after it.
    TableRow row{
        {node, Cp437StringToUtf8(Trim(l.who.CallerName)), Cp437StringToUtf8(Trim(l.who.CallerCity)),
         std::to_string(l.who.CallerSecurity), Cp437StringToUtf8(Trim(l.who.CallerSpeed)),
         l.since ? DosDate(*l.since) : "unknown", l.time_on.empty() ? "-" : l.time_on,
         l.minutes ? std::to_string(*l.minutes) : "-"},
        {}};
    if (l.stale) {
      // Longest form first: RenderTable takes the first that fits but holds room for the last,
      // here 7 + 1 - 5 = 3 columns beyond Min when that shows "-".
      row.after = {"  stale: no log-off since (kestrel who --clear " + std::to_string(l.node) + ")",
                   "  stale"};
    }
    rows.push_back(std::move(row));
  }
  // At width 80 with no stale row, the 95 columns are 15 too many: Name and City shrink to 19 each
  // and no column is left out.
  return RenderTable(kColumns, rows, width);
}

std::string NodeTableHtml(const std::vector<NodeLine>& lines) {
  std::string table =
      "<table>\n<tr><th>Node</th><th>Name</th><th>City</th><th>Sec</th><th>Speed</th>"
      "<th>Since</th><th>On</th><th>Min</th></tr>\n";
  for (const NodeLine& l : lines) {
    const std::string node = "<td class=\"n\">" + std::to_string(l.node) + "</td>";
    if (!l.on_line) {
      // The colspan spans the seven headings after Node and has to change with them.
      table += "<tr class=\"free\">" + node + "<td colspan=\"7\">free</td></tr>\n";
      continue;
    }
    table +=
        std::string("<tr class=\"") + (l.stale ? "stale" : "on_line") + "\">" + node + "<td>" +
        Cp437ToHtml(Trim(l.who.CallerName)) + "</td><td>" + Cp437ToHtml(Trim(l.who.CallerCity)) +
        "</td><td class=\"n\">" + std::to_string(l.who.CallerSecurity) + "</td><td>" +
        Cp437ToHtml(Trim(l.who.CallerSpeed)) + "</td><td>" +
        (l.since ? DosDate(*l.since) : "unknown") + "</td><td>" + Cp437ToHtml(l.time_on) +
        "</td><td class=\"n\">" + (l.minutes ? std::to_string(*l.minutes) : "") + "</td></tr>\n";
  }
  return table + "</table>\n";
}

std::string NodePage(const std::vector<NodeLine>& lines, const std::string& title) {
  return TablePage(title, "Who is on line",
                   ".free { color: #555555; } .stale { color: #AA0000; }\n", NodeTableHtml(lines));
}

}  // namespace nodlog::kestrel
