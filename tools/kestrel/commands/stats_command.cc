// kestrel stats: the board at a glance, from PCBoard's caller logs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrel/commands/history_cli.h"
#include "kestrel/commands/history_commands.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/caller_log_record.h"
#include "kestrel/reading/name_table.h"
#include "kestrel/views/call_activity.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/svg_chart.h"
#include "kestrel/views/text_table.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

constexpr size_t kBusiestShown = 10;
constexpr size_t kTextBarLength = 40;

struct Row {
  std::string label;  // UTF-8
  int64_t calls = 0;
  int64_t minutes = 0;
};

struct Summary {
  std::optional<CallDate> first, last;  // the days of the oldest and newest call
  int64_t calls = 0;
  int64_t minutes = 0;
  std::vector<Row> days, hours, nodes, callers;
  // What the calls did: `calls` counts the times (files, doors, conferences), the calls
  // (endings) or the average CPS (speeds).
  std::vector<Row> downloads, uploads, doors, conferences, speeds, endings;
};

// Counts by a name (a file, a door, a conference): a row for each, labelled on first sight.
class Counter {
 public:
  // The row of `key`; `label` makes its label (UTF-8) the first time.
  template <typename Label>
  Row& At(std::string_view key, const Label& label) {
    const uint32_t n = names_.Number(key);
    if (n >= rows_.size()) {
      rows_.resize(n + 1);
      rows_[n].label = label();
    }
    return rows_[n];
  }
  // The rows, most first (then by label), at most `most` of them.
  std::vector<Row> Most(size_t most) const {
    std::vector<const Row*> rows;
    rows.reserve(rows_.size());
    for (const Row& row : rows_) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) {
      if (a->calls != b->calls) return a->calls > b->calls;
      if (a->minutes != b->minutes) return a->minutes > b->minutes;
      return a->label < b->label;
    });
    if (rows.size() > most) rows.resize(most);
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const Row* r : rows) out.push_back(*r);
    return out;
  }

 private:
  NameTable names_;
  std::vector<Row> rows_;  // by the number of the name
};

Row& NodeRow(std::map<int, Row>& per_node, int node) {
  Row& row = per_node[node];
  if (row.label.empty()) row.label = "node " + std::to_string(node);
  return row;
}

// The details that AddActivity counts: no other is read.
constexpr DetailKinds kDetailsCounted =
    DetailKind(CallerLogDetail::Kind::kTransfer) | DetailKind(CallerLogDetail::Kind::kDoorOpened) |
    DetailKind(CallerLogDetail::Kind::kDoorReturn) |
    DetailKind(CallerLogDetail::Kind::kConference) | DetailKind(CallerLogDetail::Kind::kEnded);

// The counts, taken call by call as the logs are read, so that no call is kept. A call costs
// no allocation once its day, node and caller have been counted before.
class Tally {
 public:
  // Takes the calls of one node's log that `filter` lets through.
  CallerLogReading Read(FileChannel& log, const NodeLog& node, const CallFilter& filter) {
    shown_.assign(names_.Size(), kUnknown);
    return ReadLogOnsNewestFirst(
        log,
        [this, &node, &filter](const CallerLogLine& log_on, int minutes, Call::End end,
                               const CallActivity& activity) {
          if (filter.TooLate(log_on.date)) return true;
          if (filter.TooEarly(log_on.date)) return false;
          const uint32_t caller = names_.Number(log_on.name);
          if (caller >= shown_.size()) shown_.resize(caller + 1, kUnknown);
          if (shown_[caller] == kUnknown) shown_[caller] = filter.Hides(log_on.name) ? kNo : kYes;
          if (shown_[caller] == kYes) {
            Add(log_on, log_on.node > 0 ? log_on.node : node.node, caller, minutes);
            AddActivity(log_on, end, activity);
          }
          return true;
        },
        ReadCallerLogRecord, kLogPiece, kDetailsCounted);
  }

  // Every day from the oldest call to the newest (quiet days too), every hour of the day,
  // each node of `nodes` (quiet ones too), and the busiest callers by calls, then minutes,
  // then name.
  Summary Done(const std::vector<int>& nodes) {
    Summary s;
    s.calls = calls_;
    s.minutes = minutes_;
    if (!per_day_.empty()) {
      s.first = per_day_.begin()->first;
      s.last = per_day_.rbegin()->first;
      for (CallDate d = *s.first; d <= *s.last; d = NextDay(d)) {
        auto it = per_day_.find(d);
        s.days.push_back({DateText(d), it == per_day_.end() ? 0 : it->second, 0});
      }
    }
    for (int h = 0; h < 24; ++h) {
      s.hours.push_back(
          {(h < 10 ? "0" : "") + std::to_string(h) + ":00", per_hour_[static_cast<size_t>(h)], 0});
    }
    for (int node : nodes) NodeRow(per_node_, node);
    for (auto& [n, row] : per_node_) s.nodes.push_back(row);
    // One caller whatever the case of the name: labelled as first counted.
    struct Caller {
      Row row;
      int64_t first = 0;
    };
    std::unordered_map<std::string, Caller> by_key;  // by upper-case name
    for (uint32_t number = 0; number < per_caller_.size(); ++number) {
      const Count& count = per_caller_[number];
      if (count.calls == 0) continue;
      std::string key(names_.Name(number));
      for (char& ch : key) ch = AsciiUpper(ch);
      auto [it, added] = by_key.try_emplace(std::move(key));
      Caller& caller = it->second;
      if (added || count.first < caller.first) {
        caller.row.label = Cp437StringToUtf8(names_.Name(number));
        caller.first = count.first;
      }
      caller.row.calls += count.calls;
      caller.row.minutes += count.minutes;
    }
    std::vector<const std::pair<const std::string, Caller>*> callers;
    callers.reserve(by_key.size());
    for (const auto& entry : by_key) callers.push_back(&entry);
    std::sort(callers.begin(), callers.end(), [](const auto* a, const auto* b) {
      const Row& ra = a->second.row;
      const Row& rb = b->second.row;
      if (ra.calls != rb.calls) return ra.calls > rb.calls;
      if (ra.minutes != rb.minutes) return ra.minutes > rb.minutes;
      return a->first < b->first;
    });
    if (callers.size() > kBusiestShown) callers.resize(kBusiestShown);
    for (const auto* entry : callers) s.callers.push_back(entry->second.row);
    s.downloads = downloads_.Most(kBusiestShown);
    s.uploads = uploads_.Most(kBusiestShown);
    s.doors = doors_.Most(kBusiestShown);
    s.conferences = conferences_.Most(kBusiestShown);
    for (const auto& [speed, through] : speeds_) {
      s.speeds.push_back({std::to_string(speed) + " bps (" + std::to_string(through.files) +
                              (through.files == 1 ? " file)" : " files)"),
                          through.cps / through.files, 0});
    }
    if (calls_ > 0) {
      for (size_t e = 0; e < kEndings; ++e) {
        if (ended_[e] == 0 && e != kCarrierLost && e != kNormalEnd) continue;
        // Tenths of a percent of the calls, rounded.
        const int64_t tenths = (ended_[e] * 1000 + calls_ / 2) / calls_;
        s.endings.push_back({std::string(EndingLabel(static_cast<Ending>(e))) + " (" +
                                 std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                                 "%)",
                             ended_[e], 0});
      }
    }
    return s;
  }

 private:
  enum Shown : uint8_t { kUnknown, kYes, kNo };
  struct Count {
    int64_t calls = 0;
    int64_t minutes = 0;
    int64_t first = 0;  // the number of calls counted before its first
  };

  void Add(const CallerLogLine& c, int node, uint32_t caller, int minutes_used) {
    const int64_t minutes = std::max(minutes_used, 0);
    if (caller >= per_caller_.size()) per_caller_.resize(names_.Size());
    Count& count = per_caller_[caller];
    if (count.calls == 0) count.first = calls_;
    ++count.calls;
    count.minutes += minutes;
    ++calls_;
    minutes_ += minutes;
    // The log goes day by day: the day of the call before is the likeliest.
    if (day_ == per_day_.end() || day_->first != c.date) {
      day_ = per_day_.try_emplace(c.date, 0).first;
    }
    ++day_->second;
    if (c.time.size() == 5) {
      const int hour = (c.time[0] - '0') * 10 + (c.time[1] - '0');
      if (hour >= 0 && hour < 24) ++per_hour_[static_cast<size_t>(hour)];
    }
    const auto n = static_cast<size_t>(node);
    if (n >= node_rows_.size()) node_rows_.resize(n + 1, nullptr);
    if (node_rows_[n] == nullptr) node_rows_[n] = &NodeRow(per_node_, node);
    ++node_rows_[n]->calls;
    node_rows_[n]->minutes += minutes;
  }

  void AddActivity(const CallerLogLine& log_on, Call::End end, const CallActivity& activity) {
    ++ended_[EndingOf(end, activity)];
    if (activity.Empty()) return;
    // Throughput at the log-on's speed, of the files moved whole.
    int64_t speed = 0;
    for (char c : log_on.speed) {
      if (c < '0' || c > '9' || speed > 100'000'000) {
        speed = -1;
        break;
      }
      speed = speed * 10 + (c - '0');
    }
    for (const CallActivity::Transfer& t : activity.transfers) {
      if (!t.completed) continue;
      ++(t.upload ? uploads_ : downloads_)
            .At(t.file, [&t] { return Cp437StringToUtf8(t.file); })
            .calls;
      if (t.cps >= 0 && speed > 0) {
        // The speed of the call before is the likeliest.
        if (speed != last_speed_) {
          last_speed_ = speed;
          last_through_ = &speeds_[speed];
        }
        ++last_through_->files;
        last_through_->cps += t.cps;
      }
    }
    for (const CallActivity::Door& d : activity.doors) {
      Row& row = doors_.At(d.name, [&d] { return Cp437StringToUtf8(d.name); });
      ++row.calls;
      row.minutes += std::max(d.minutes, 0);
    }
    for (const CallActivity::Conference& c : activity.conferences) {
      // By name and number: the number's 8 bytes, then the name.
      key_.resize(sizeof c.number + c.name.size());
      std::memcpy(key_.data(), &c.number, sizeof c.number);
      std::memcpy(key_.data() + sizeof c.number, c.name.data(), c.name.size());
      ++conferences_
            .At(key_,
                [&c] {
                  return Cp437StringToUtf8(
                      c.number < 0 ? c.name : c.name + " (" + std::to_string(c.number) + ")");
                })
            .calls;
    }
  }

  struct Throughput {
    int64_t files = 0;
    int64_t cps = 0;  // the sum
  };
  Counter downloads_, uploads_, doors_, conferences_;
  std::string key_;  // a conference's, kept from call to call
  std::map<int64_t, Throughput> speeds_;
  int64_t last_speed_ = 0;
  Throughput* last_through_ = nullptr;  // of `speeds_`, of `last_speed_`
  std::array<int64_t, kEndings> ended_{};

  int64_t calls_ = 0;
  int64_t minutes_ = 0;
  std::map<CallDate, int64_t> per_day_;
  std::map<CallDate, int64_t>::iterator day_ = per_day_.end();
  std::vector<int64_t> per_hour_ = std::vector<int64_t>(24, 0);
  std::map<int, Row> per_node_;
  std::vector<Row*> node_rows_;  // of `per_node_`, by node
  NameTable names_;
  std::vector<Count> per_caller_;  // by the number of the name
  std::vector<Shown> shown_;       // by the number of the name: not hidden in this log
};

std::string PeriodText(const Summary& s) {
  if (!s.first) return "No calls";
  return "Calls from " + DateText(*s.first) + " to " + DateText(*s.last) + ": " +
         std::to_string(s.calls) + (s.calls == 1 ? " call, " : " calls, ") +
         std::to_string(s.minutes) + " minutes";
}

// The part of the page or text that each table stands for.
struct Table {
  std::string title;
  const std::vector<Row>* rows;
  bool with_minutes;
  const char* color;  // of the chart's bars
};

std::vector<Table> Tables(const Summary& s) {
  std::vector<Table> tables = {{"Calls per day", &s.days, false, "#0000AA"},
                               {"Calls per hour of the day", &s.hours, false, "#00AA00"},
                               {"Calls per node", &s.nodes, true, "#AA5500"},
                               {"Busiest callers", &s.callers, true, "#AA0000"}};
  // What the calls did, where the logs say it.
  const Table activity[] = {
      {"Most downloaded files", &s.downloads, false, "#000080"},
      {"Most uploaded files", &s.uploads, false, "#008000"},
      {"Doors opened (times, minutes)", &s.doors, true, "#AA00AA"},
      {"Conferences joined", &s.conferences, false, "#00AAAA"},
      {"Throughput by connect speed (average CPS)", &s.speeds, false, "#808000"},
      {"How calls ended", &s.endings, false, "#800000"}};
  for (const Table& t : activity) {
    if (!t.rows->empty()) tables.push_back(t);
  }
  return tables;
}

std::string Padded(const std::string& utf8, size_t width) {
  const size_t columns = Glyphs(utf8);
  return columns >= width ? utf8 : utf8 + std::string(width - columns, ' ');
}

std::string RightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// On a terminal `width` columns wide (0: none, a pipe) the bars are shortened to fit, then
// the labels cut with a mark.
void WriteText(const Summary& s, std::ostream& out, size_t width) {
  out << PeriodText(s) << "\n";
  if (!s.first) return;
  for (const Table& t : Tables(s)) {
    out << "\n" << t.title << "\n";
    int64_t largest = 0;
    size_t label_width = 0;
    // Each number column is as wide as its widest number and two blanks, or wider.
    size_t calls_width = 6;
    size_t minutes_width = 8;
    for (const Row& r : *t.rows) {
      largest = std::max(largest, r.calls);
      label_width = std::max(label_width, Glyphs(r.label));
      calls_width = std::max(calls_width, std::to_string(r.calls).size() + 2);
      minutes_width = std::max(minutes_width, std::to_string(r.minutes).size() + 2);
    }
    // On a terminal the bar gives way first, down to kShortestBar, then the label, down
    // to kNarrowestLabel; `room` is what the label and the bar have.
    size_t bar_length = kTextBarLength;
    if (width != 0) {
      constexpr size_t kShortestBar = 10;
      constexpr size_t kNarrowestLabel = 8;
      const size_t numbers = calls_width + (t.with_minutes ? minutes_width + 4 : 0);
      const size_t room = width > numbers + 4 ? width - numbers - 4 : 0;
      if (label_width + bar_length > room) {
        if (room < label_width + kShortestBar) {
          label_width = std::max(kNarrowestLabel, room > kShortestBar ? room - kShortestBar : 0);
        }
        bar_length = room > label_width ? std::min(room - label_width, bar_length) : 0;
      }
    }
    for (const Row& r : *t.rows) {
      out << "  " << Padded(CutWithMark(r.label, label_width), label_width)
          << RightAligned(std::to_string(r.calls), calls_width);
      if (t.with_minutes) out << RightAligned(std::to_string(r.minutes), minutes_width) << " min";
      const int64_t bar =
          largest == 0 ? 0 : (r.calls * static_cast<int64_t>(bar_length) + largest - 1) / largest;
      if (bar > 0) out << "  " << std::string(static_cast<size_t>(bar), '#');
      out << "\n";
    }
  }
}

// The charts of the page: the period, then a chart per table.
std::string Charts(const Summary& s) {
  std::string charts = "<p>" + HtmlEscape(PeriodText(s)) + "</p>\n";
  if (!s.first) return charts;
  for (const Table& t : Tables(s)) {
    std::vector<ChartBar> bars;
    for (const Row& r : *t.rows) {
      std::string label = r.label;
      if (t.with_minutes) label += " (" + std::to_string(r.minutes) + " min)";
      bars.push_back({label, r.calls});
    }
    charts += "<h2>" + HtmlEscape(t.title) + "</h2>\n" + SvgBarChart(bars, t.title, t.color);
  }
  return charts;
}

std::string Page(const Summary& s, const std::string& title) {
  const std::string heading =
      (title.empty() ? "" : HtmlEscape(title) + ": ") + "The board at a glance";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>" +
         heading +
         "</title>\n<style>\n"
         "body { font-family: sans-serif; margin: 1em; background: #FFFFFF; color: #000000; }\n"
         "h2 { font-size: 1.1em; margin: 1.2em 0 0.4em 0; }\n"
         "svg { display: block; }\n"
         "</style>\n</head>\n<body>\n<h1>" +
         heading + "</h1>\n" + Charts(s) + "</body>\n</html>\n";
}

Summary Summarize(const HistoryQuery& query, Invocation& inv) {
  Tally tally;
  const CallHistory history = ReadBoardLogs(
      query, inv, [&tally](FileChannel& log, const NodeLog& node, const CallFilter& filter) {
        return tally.Read(log, node, filter);
      });
  return tally.Done(history.nodes);
}

}  // namespace

std::string StatsChartsHtml(const HistoryQuery& query, Invocation& inv) {
  return Charts(Summarize(query, inv));
}

void RunStats(const StatsOptions& options, Invocation& inv) {
  const Summary summary = Summarize(options.query, inv);
  if (options.html_path) {
    WriteHistoryPage(
        *options.html_path,
        FinishedPage(Page(summary, BoardTitle(options.title, inv.environment)), options.refresh));
  } else {
    WriteText(summary, inv.out, inv.terminal_columns);
  }
  if (!inv.out.good()) inv.status = kExitNotDone;
}

void AddStatsOptions(CLI::App& command, StatsOptions& options) {
  AddDateOption(command, "--since", options.query.since, "calls on this day or later");
  AddDateOption(command, "--until", options.query.until, "calls on this day or earlier");
  AddQueryOptions(command, options.query);
  AddRefreshOption(
      command, options.refresh,
      AddHtmlOption(command, options.html_path, "write a page of SVG bar charts instead"));
  AddTitleOption(command, options.title);
  command.callback([&options] { CheckDateRange(options.query); });
}

}  // namespace nodlog::kestrel
