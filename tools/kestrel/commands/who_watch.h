#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_WHO_WATCH_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_WHO_WATCH_H_

#include "kestrel/commands/subcommand.h"

namespace nodlog::kestrel {

// `kestrel who --watch`: the node table of `kestrel who` on the terminal, drawn again when a
// file in a directory of Who.dat, a PCBOARD.SYS or a caller log is made, changed, renamed or
// removed (inotify), and once a minute for the minutes so far; the table fits the terminal
// and is drawn again when the terminal is resized. A watched path that comes to name another
// directory (the board moved away and a copy put in its place) or none is watched again
// within seconds. A board that cannot be read is said on the screen, and the watch goes on. Ends on
// q (status 0) or Ctrl-C, with the terminal's modes restored either way, and the status set.
// Standard input and output must be a terminal; otherwise it throws CommandError saying so.
void RunWhoWatch(Invocation& inv);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_WHO_WATCH_H_
