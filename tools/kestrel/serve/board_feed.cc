/*
 * Turns the board's node lines and call list into a snapshot for browsers, with the callers who
 * are to stay hidden blanked out first. Follow waits for a change and has Read build new HTML,
 * which replaces the shared snapshot only if the tables differ from the last ones. Current hands
 * out copies under the mutex, so other threads can ask for the snapshot while a reading is under
 * way.
 */
#include "kestrel/serve/board_feed.h"

#include <algorithm>
#include <utility>

#include "kestrel/reading/board_watch.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/node_table.h"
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

// The free line is built anew with the node number alone, so no other field of a hidden caller can
// slip through.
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

// `sources` is kept by reference and must outlive the feed.
BoardFeed::BoardFeed(const std::vector<std::string>& environment, const std::string& working_dir,
                     const Sources& sources)
    : sources_(sources), file_(environment, working_dir) {}

// `last_tables_` is used without the lock, so only one thread at a time may call this.
bool BoardFeed::Read() {
  BoardSnapshot next;
  // A failed reading keeps the earlier count: after 4 nodes it still says 4.
  next.nodes = Current().nodes;
  std::vector<NodeLine> lines;
  std::string html = "<section id=\"who\">\n<h2>Who is on line</h2>\n";
  if (file_.Read(lines, next.why)) {
    for (NodeLine& l : lines) l = AsCallersSee(l, sources_.excluded, sources_.hide_keys);
    next.readable = true;
    next.nodes = static_cast<int>(lines.size());
    next.who_json = sources_.who_json(lines, file_.home());
    html += NodeTableHtml(lines);
  } else {
    next.why = Cp437StringToUtf8(next.why);
    html += Unreadable(next.why);
  }
  html += "</section>\n<section id=\"callers\">\n<h2>Last callers</h2>\n";
  CallsQuery query;
  query.last = kCallsShown;
  try {
    html += sources_.calls_html(query);
  } catch (const Unavailable& e) {
    html += Unreadable(e.why);
  }
  html += "</section>\n";
  // The time of reading alone is no change.
  if (html == last_tables_) return false;
  last_tables_ = html;
  next.board_html = html + "<p class=\"made\">Read from the board at " +
                    LocalTimeNow("%m-%d-%Y %H:%M:%S") + ".</p>\n";
  // Locked only for the swap, so Current never waits for the files.
  std::lock_guard lock(mu_);
  current_ = std::move(next);
  return true;
}

BoardSnapshot BoardFeed::Current() const {
  std::lock_guard lock(mu_);
  return current_;
}

// Waits before its first reading; a caller that wants a snapshot at once calls Read beforehand.
void BoardFeed::Follow(int stop_fd, const std::function<void(const BoardSnapshot&)>& changed) {
  BoardWatch watch;
  for (;;) {
    watch.WatchDirs(file_.WatchedDirs());
    if (watch.Wait(stop_fd) == BoardWatch::Wake::kOther) return;
    if (Read()) changed(Current());
  }
}

}  // namespace nodlog::kestrel::serve
