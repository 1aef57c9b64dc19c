#ifndef NODLOG_TOOLS_KESTREL_SERVE_BOARD_FEED_H_
#define NODLOG_TOOLS_KESTREL_SERVE_BOARD_FEED_H_

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kestrel/reading/node_status.h"
#include "kestrel/serve/sources.h"

namespace nodlog::kestrel::serve {

// Who is on line and the last callers as callers may see them, read afresh whenever the
// board's files change (the watch of `who --watch`) and once a minute.
struct BoardSnapshot {
  bool readable = false;
  std::string board_html;  // the live part of the first page: both tables, or why not
  std::string who_json;    // as `who --json` prints it; empty when not readable
  std::string why;         // when not readable: what stops the reading
  int nodes = 0;           // nodes of Kestrel.cfg at the last reading that had them
};

// A node line as callers see it: a node whose caller is the sysop (USERS record 1), one of
// the names nodlog never lists (`excluded`, KESTREL_HIDE's) or one of `hide_keys` (the names
// of --hide, upper-case code page 437) shows as free, as the bulletins never list them either.
NodeLine AsCallersSee(const NodeLine& line, const std::vector<std::string>& excluded,
                      const std::vector<std::string>& hide_keys);

class BoardFeed {
 public:
  // Reads the board that `environment` and `working_dir` make, its calls through `sources`.
  BoardFeed(const std::vector<std::string>& environment, const std::string& working_dir,
            const Sources& sources);

  // Reads the board now; true when what callers see has changed since the last reading.
  bool Read();
  BoardSnapshot Current() const;

  // Reads the board at each change and each minute, calling `changed` with the new snapshot
  // when what callers see has changed, until `stop_fd` is readable.
  void Follow(int stop_fd, const std::function<void(const BoardSnapshot&)>& changed);

 private:
  const Sources& sources_;
  WhoFile file_;
  std::string last_tables_;  // the tables of the last reading, without its time
  mutable std::mutex mu_;
  BoardSnapshot current_;
};

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_BOARD_FEED_H_
