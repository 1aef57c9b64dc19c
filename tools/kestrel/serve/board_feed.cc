#include "kestrel/serve/board_feed.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "kestrel/board_watch.h"
#include "kestrel/commands.h"
#include "kestrel/history_commands.h"
#include "kestrel/html_page.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "records/hidden_names.h"
#include "support/strings.h"

namespace nodlog::kestrel::serve {
namespace {

// The calls the first page lists.
constexpr size_t kCallsShown = 20;

std::string Unreadable(const std::string& why) {
  return "<p class=\"unreadable\">The board cannot be read right now: " + HtmlEscape(why) +
         ". This page shows it again as soon as it can be read.</p>\n";
}

}  // namespace

NodeLine AsCallersSee(const NodeLine& line, const std::vector<std::string>& excluded,
                      const std::vector<std::string>& hide_keys) {
  if (!line.on_line) return line;
  const std::string_view name = TrimmedView(line.who.CallerName);
  const bool hidden =
      line.who.UserPos == 1 || IsExcludedName(excluded, name) ||
      std::any_of(hide_keys.begin(), hide_keys.end(),
                  [name](const std::string& key) { return EqualsIgnoringAsciiCase(name, key); });
  if (!hidden) return line;
  NodeLine free;
  free.node = line.node;
  return free;
}

BoardFeed::BoardFeed(std::vector<std::string> environment, std::string working_dir,
                     std::vector<std::string> hide)
    : environment_(std::move(environment)),
      working_dir_(std::move(working_dir)),
      hide_(std::move(hide)),
      file_(environment_, working_dir_) {}

bool BoardFeed::Read() {
  BoardSnapshot next;
  next.nodes = Current().nodes;
  std::vector<NodeLine> lines;
  std::string html = "<section id=\"who\">\n<h2>Who is on line</h2>\n";
  if (file_.Read(lines, next.why)) {
    HistoryQuery hide_query;
    hide_query.hide = hide_;
    const std::vector<std::string> keys = CallFilter::HiddenKeys(hide_query);
    const std::vector<std::string> excluded = ExcludedNames(environment_);
    for (NodeLine& l : lines) l = AsCallersSee(l, excluded, keys);
    next.readable = true;
    next.nodes = static_cast<int>(lines.size());
    next.who_json = NodesJson(lines, file_.home());
    html += NodeTableHtml(lines);
  } else {
    next.why = Cp437StringToUtf8(next.why);
    html += Unreadable(next.why);
  }
  html += "</section>\n<section id=\"callers\">\n<h2>Last callers</h2>\n";
  std::ostringstream out, err;
  Invocation inv{out, err, environment_, kExitDone, "kestrel serve", working_dir_};
  HistoryQuery query;
  query.hide = hide_;
  query.last = kCallsShown;
  try {
    const CallHistory history = ReadCallHistory(query, inv);
    html += CallsTableHtml(history.calls);
    for (const std::string& problem : history.problems) {
      html += "<p class=\"unreadable\">" + HtmlEscape(Cp437StringToUtf8(problem)) + "</p>\n";
    }
  } catch (const CommandError& e) {
    html += Unreadable(e.text);
  }
  html += "</section>\n";
  // The time of reading alone is no change.
  if (html == last_tables_) return false;
  last_tables_ = html;
  next.board_html = html + "<p class=\"made\">Read from the board at " +
                    LocalTimeNow("%m-%d-%Y %H:%M:%S") + ".</p>\n";
  std::lock_guard lock(mu_);
  current_ = std::move(next);
  return true;
}

BoardSnapshot BoardFeed::Current() const {
  std::lock_guard lock(mu_);
  return current_;
}

void BoardFeed::Follow(int stop_fd, const std::function<void(const BoardSnapshot&)>& changed) {
  BoardWatch watch;
  for (;;) {
    watch.WatchDirs(file_.WatchedDirs());
    if (watch.Wait(stop_fd) == BoardWatch::Wake::kOther) return;
    if (Read()) changed(Current());
  }
}

}  // namespace nodlog::kestrel::serve
