#include "kestrel/views/node_table.h"

#include "kestrel/views/html_page.h"
#include "platform/cp437.h"
#include "support/strings.h"

namespace nodlog::kestrel {

std::string NodeTable(const std::vector<NodeLine>& lines) {
  std::string out =
      "Node  Name                       City                      Sec  Speed  Since       On"
      "     Min\n";
  for (const auto& l : lines) {
    std::string node = std::to_string(l.node);
    node.resize(6, ' ');
    if (!l.on_line) {
      out += node + "free\n";
      continue;
    }
    std::string line = node + Cp437StringToUtf8(FitField(Trim(l.who.CallerName), 27)) +
                       Cp437StringToUtf8(FitField(Trim(l.who.CallerCity), 26)) +
                       FitField(std::to_string(l.who.CallerSecurity), 5) +
                       Cp437StringToUtf8(FitField(Trim(l.who.CallerSpeed), 7)) +
                       FitField(l.since ? DosDate(*l.since) : "unknown", 12) +
                       FitField(l.time_on.empty() ? "-" : l.time_on, 7) +
                       (l.minutes ? std::to_string(*l.minutes) : "-");
    if (l.stale) {
      line += "  stale: no log-off since (kestrel who --clear " + std::to_string(l.node) + ")";
    }
    out += line + "\n";
  }
  return out;
}

std::string NodeTableHtml(const std::vector<NodeLine>& lines) {
  std::string table =
      "<table>\n<tr><th>Node</th><th>Name</th><th>City</th><th>Sec</th><th>Speed</th>"
      "<th>Since</th><th>On</th><th>Min</th></tr>\n";
  for (const NodeLine& l : lines) {
    const std::string node = "<td class=\"n\">" + std::to_string(l.node) + "</td>";
    if (!l.on_line) {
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

std::string NodePage(const std::vector<NodeLine>& lines) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Who is on line</title>\n<style>\n"
         "body { font-family: sans-serif; margin: 1em; }\n"
         "table { border-collapse: collapse; }\n"
         "th, td { padding: 0.2em 0.8em; text-align: left; border-bottom: 1px solid #AAAAAA; "
         "white-space: nowrap; }\n"
         "td.n { text-align: right; }\n"
         ".free { color: #555555; } .stale { color: #AA0000; }\n"
         "</style>\n</head>\n<body>\n<h1>Who is on line</h1>\n" +
         NodeTableHtml(lines) + "</body>\n</html>\n";
}

}  // namespace nodlog::kestrel
