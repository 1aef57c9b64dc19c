#ifndef NODLOG_TOOLS_KESTREL_WHO_WATCH_H_
#define NODLOG_TOOLS_KESTREL_WHO_WATCH_H_

#include <ostream>
#include <string>
#include <vector>

namespace nodlog::kestrel {

// `kestrel who --watch`: the node table of `kestrel who` on the terminal, drawn again when a
// file in a directory of Who.dat, a PCBOARD.SYS or a caller log is made, changed, renamed or
// removed (inotify), and once a minute for the minutes so far. A board that cannot be read
// is said on the screen, and the watch goes on. Ends on q (status 0) or Ctrl-C, with the
// terminal's modes restored either way. Standard input and output must be a terminal;
// otherwise it says so on `err` and returns 1.
int RunWhoWatch(const std::vector<std::string>& environment, const std::string& working_dir,
                std::ostream& err);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_WHO_WATCH_H_
