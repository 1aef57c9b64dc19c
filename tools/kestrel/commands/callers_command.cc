// kestrel callers: the board's last callers, newest first, from PCBoard's caller logs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "kestrel/commands/commands.h"
#include "kestrel/commands/history_cli.h"
#include "kestrel/commands/history_commands.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/whole_file.h"
#include "kestrel/views/call_activity.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/last_callers_bulletin.h"
#include "kestrel/views/text_table.h"
#include "platform/cp437.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

// How the call ended, for a person; empty for a normal log-off.
std::string EndShown(const Call& c) {
  // The end line's own words, when it says something.
  if (c.end == Call::End::kOther && !c.end_text.empty()) return c.end_text;
  const Ending ending = EndingOf(c.end, c.activity);
  switch (ending) {
    case kNormalEnd:
      return "";
    case kOtherEnd:
      return "ended without saying how";
    default:
      return std::string(EndingLabel(ending));
  }
}

std::string EndKey(Call::End end) {
  switch (end) {
    case Call::End::kNormal:
      return "normal";
    case Call::End::kOther:
      return "other";
    case Call::End::kOnLine:
      return "on_line";
    case Call::End::kNone:
      return "none";
  }
  return "";
}

std::string Minutes(const Call& c) { return c.minutes < 0 ? "" : std::to_string(c.minutes); }

// Fitted to a terminal `width` columns wide (see RenderTable); 0 for every column.
void WriteText(const std::vector<Call>& calls, std::ostream& out, size_t width) {
  // How the call ended is as wide as the widest said; on a narrow terminal the speed goes
  // first, then the time off, what the call did, the city, the node and the minutes.
  size_t end_width = 0;
  for (const Call& c : calls) end_width = std::max(end_width, Glyphs(EndShown(c)));
  const std::vector<TableColumn> columns = {
      {"Date", 12, 2, 0, 0},     {"On", 7, 2, 0, 0},         {"Off", 7, 2, 0, 2},
      {"Min", 6, 2, 0, 5, true}, {"Node", 6, 2, 0, 4, true}, {"Name", 26, 1, 10, 0},
      {"City", 25, 1, 8, 3},     {"Speed", 7, 1, 0, 1},      {"Did", 5, 1, 0, 2},
      {"", end_width, 0, 7, 6},
  };
  std::vector<TableRow> rows;
  rows.reserve(calls.size());
  for (const Call& c : calls) {
    rows.push_back({{DateText(c.date), c.time_on, c.time_off.empty() ? "-" : c.time_off, Minutes(c),
                     std::to_string(c.node), Cp437StringToUtf8(c.name), Cp437StringToUtf8(c.city),
                     Cp437StringToUtf8(c.SpeedShown()), ActivityMarks(c.activity),
                     Cp437StringToUtf8(EndShown(c))},
                    {}});
  }
  out << RenderTable(columns, rows, width);
}

void WriteJson(const std::vector<Call>& calls, bool for_callers, std::ostream& out) {
  for (const Call& c : calls) {
    nlohmann::ordered_json j{
        {"date", IsoDate(c.date)},
        {"time_on", c.time_on},
        {"time_off",
         c.time_off.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(c.time_off)},
        {"minutes", c.minutes < 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(c.minutes)},
        {"node", c.node},
        {"name", Cp437ToText(c.name)},
        {"city", Cp437ToText(c.city)},
        {"speed", Cp437ToText(c.speed)},
        {"end", EndKey(c.end)}};
    if (!c.speed_suffix.empty()) j["speed_suffix"] = Cp437ToText(c.speed_suffix);
    if (c.end == Call::End::kOther) j["end_text"] = Cp437ToText(c.end_text);
    j["ended"] = EndingKey(EndingOf(c.end, c.activity));
    j["activity"] = ActivityJson(c.activity, for_callers);
    out << EscapeDelInJson(j.dump()) << "\n";
  }
}

std::string Count(int64_t n) { return n < 0 ? "" : std::to_string(n); }

// The conferences joined, "Support (1);Chatter (6)".
std::string Conferences(const CallActivity& a) {
  std::string text;
  for (const auto& c : a.conferences) {
    text += (text.empty() ? "" : ";") + c.name;
    if (c.number >= 0) text += " (" + std::to_string(c.number) + ")";
  }
  return text;
}

// The doors opened with their minutes, "MAIL:1;TW2:" (no minutes without a return).
std::string Doors(const CallActivity& a) {
  std::string text;
  for (const auto& d : a.doors) {
    text += (text.empty() ? "" : ";") + d.name + ":" + Count(d.minutes);
  }
  return text;
}

// A field of RFC 4180: quoted, its quotes doubled, when it holds a comma, a quote, CR or LF.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// RFC 4180: a header row, a row per call, each ended by CR LF; text in UTF-8, a control
// byte of the log shown as the PC's glyph for it, as on the caller's screen (CSV has no
// escape of its own, and a raw ESC would reach the terminal of whoever looks at the file).
void WriteCsv(const std::vector<Call>& calls, std::ostream& out) {
  out << "date,time_on,time_off,minutes,node,name,city,speed,end,end_text,ended,connect,"
         "caller_number,security,conferences,downloads,download_bytes,uploads,upload_bytes,"
         "doors,messages,comments,lines_not_understood\r\n";
  for (const Call& c : calls) {
    const CallActivity& a = c.activity;
    const std::string fields[] = {IsoDate(c.date),
                                  c.time_on,
                                  c.time_off,
                                  Minutes(c),
                                  std::to_string(c.node),
                                  Cp437StringToUtf8(c.name),
                                  Cp437StringToUtf8(c.city),
                                  Cp437StringToUtf8(c.SpeedShown()),
                                  EndKey(c.end),
                                  c.end == Call::End::kOther ? Cp437StringToUtf8(c.end_text) : "",
                                  std::string(EndingKey(EndingOf(c.end, a))),
                                  Cp437StringToUtf8(a.connect),
                                  Count(a.caller_number),
                                  Count(a.security),
                                  Cp437StringToUtf8(Conferences(a)),
                                  Cp437StringToUtf8(TransferredFiles(a, false)),
                                  Count(BatchBytes(a, false)),
                                  Cp437StringToUtf8(TransferredFiles(a, true)),
                                  Count(BatchBytes(a, true)),
                                  Cp437StringToUtf8(Doors(a)),
                                  std::to_string(a.messages),
                                  std::to_string(a.comments),
                                  std::to_string(a.unknown)};
    std::string row;
    for (const auto& f : fields) row += (row.empty() ? "" : ",") + CsvField(f);
    out << row << "\r\n";
  }
}

std::string Page(const std::vector<Call>& calls, const std::string& title) {
  return TablePage(title, "Last callers",
                   "td.did { white-space: normal; }\n"
                   ".on_line { color: #00AA00; } .other, .none { color: #AA0000; }\n",
                   CallsTableHtml(calls, /*for_callers=*/false));
}

// Writes LastCallersBulletin(calls) whole to `file` (a host path when it starts with "/",
// else a DOS path through the drive mapping of `inv`, as `kestrel show` takes it). Throws
// CommandError saying why when it cannot be written; the old file is then left as it was.
void WriteLastCallersBulletin(const std::string& file, const std::vector<Call>& calls,
                              const Invocation& inv) {
  BulletinPlace place;
  try {
    place = ResolveBulletin(file, std::nullopt, inv);
  } catch (CommandError& e) {
    e.text += "; the bulletin is not written";
    throw;
  }
  std::string why;
  if (!WriteFileWhole(place.host, LastCallersBulletin(calls), why)) {
    throw CommandError{place.shown + ": cannot be written (" + why +
                       "); the old bulletin is left as it was"};
  }
}

}  // namespace

std::string CallsTableHtml(const std::vector<Call>& calls, bool for_callers) {
  std::string table =
      "<table>\n<tr><th>Date</th><th>On</th><th>Off</th><th>Min</th><th>Node</th><th>Name</th>"
      "<th>City</th><th>Speed</th><th></th><th>" +
      std::string(for_callers ? "Did" : "What the call did") + "</th></tr>\n";
  for (const Call& c : calls) {
    table += "<tr class=\"" + EndKey(c.end) + "\"><td>" + DateText(c.date) + "</td><td>" +
             c.time_on + "</td><td>" + c.time_off + "</td><td class=\"n\">" + Minutes(c) +
             "</td><td class=\"n\">" + std::to_string(c.node) + "</td><td>" + Cp437ToHtml(c.name) +
             "</td><td>" + Cp437ToHtml(c.city) + "</td><td>" + Cp437ToHtml(c.SpeedShown()) +
             "</td><td>" + Cp437ToHtml(EndShown(c)) + "</td><td class=\"did\">" +
             Cp437ToHtml(for_callers ? ActivityMarks(c.activity) : ActivityText(c.activity)) +
             "</td></tr>\n";
  }
  return table + "</table>\n";
}

void RunCallers(const CallersOptions& options, Invocation& inv) {
  const CallHistory history = ReadCallHistory(options.query, inv);
  if (options.bulletin_path) {
    WriteLastCallersBulletin(*options.bulletin_path, history.calls, inv);
  } else if (options.html_path) {
    WriteHistoryPage(*options.html_path,
                     FinishedPage(Page(history.calls, BoardTitle(options.title, inv.environment)),
                                  options.refresh));
  } else if (options.json) {
    WriteJson(history.calls, options.for_callers, inv.out);
  } else if (options.csv) {
    WriteCsv(history.calls, inv.out);
  } else {
    WriteText(history.calls, inv.out, inv.terminal_columns);
  }
  if (!inv.out.good()) inv.status = kExitNotDone;
}

void AddCallersOptions(CLI::App& command, CallersOptions& options) {
  options.query.last = 20;
  CheckWholeNumber(*command
                        // Read as decimal: CLI11's own conversion takes "010" for octal 8.
                        .add_option_function<std::string>(
                            "--last",
                            [&options](const std::string& n) {
                              options.query.last = std::stoul(n, nullptr, 10);
                            },
                            "the newest N calls (default 20)")
                        ->type_name("N"),
                   kMostCallsListed, [](const std::string&) {
                     return "must be a whole number from 1 to " + std::to_string(kMostCallsListed);
                   });
  AddDateOption(command, "--since", options.query.since, "calls on this day or later");
  AddDateOption(command, "--until", options.query.until, "calls on this day or earlier");
  AddQueryOptions(command, options.query);
  auto* json = command.add_flag("--json", options.json, "one JSON object per call, a line each");
  auto* csv =
      command.add_flag("--csv", options.csv, "CSV (RFC 4180): a header row, then a row per call")
          ->excludes(json);
  auto* html = AddHtmlOption(command, options.html_path, "write the list as an HTML page instead")
                   ->excludes(json)
                   ->excludes(csv);
  AddRefreshOption(command, options.refresh, html);
  // A bulletin is for callers to read: like the nodes' own, it never lists the sysop.
  command
      .add_option_function<std::string>(
          "--bulletin", [&options](const std::string& f) { options.bulletin_path = f; },
          "write the list as a bulletin for PCBoard instead (a DOS path, or a host path from /)")
      ->type_name("FILE")
      ->excludes(json)
      ->excludes(csv)
      ->excludes(html)
      ->excludes(command.get_option("--sysop"));
  AddTitleOption(command, options.title);
  command.callback([&options] { CheckDateRange(options.query); });
}

}  // namespace nodlog::kestrel
