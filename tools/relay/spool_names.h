#ifndef NODLOG_TOOLS_RELAY_SPOOL_NAMES_H_
#define NODLOG_TOOLS_RELAY_SPOOL_NAMES_H_

// The names of the files that a node's batch step and the relay exchange in the spool
// directory. Every name is a DOS 8.3 name, upper case: `N<node>.<kind><slot>`, the node
// in decimal without leading zeros (1 to 9999999), the slot one digit 0 to 9.
//
//   N3.T0  the batch step's event while it writes it
//   N3.E0  an event waiting: its text is `3:ON` or `3:OFF` (case-blind, blanks, CR LF and a
//          DOS end-of-file byte around it are ignored)
//   N3.R0  the event taken by the relay, nodlog running or about to run for it
//   N3.W0  the relay's answer while it writes it
//   N3.A0  the answer: nodlog ended with exit status 0 and said nothing
//   N3.F0  the answer: anything else (its text says what, for the node's screen)
//   N3.X0  the status of nodlog's run for the event while it is written
//   N3.S0  that status once written: kept by the process that waited for nodlog, so that a
//          relay started after a crash answers the event with how it ended
//
// Only upper-case names are spool names: DOS writes no other, and a host's lower-case name
// would be a second spelling of the same DOS name. A slot is free for a new event when none
// of E, R, A and F exists for it; each file goes from one name to the next by rename, so
// none is ever seen half written.

#include <optional>
#include <string>
#include <string_view>

namespace nodlog::relay {

enum class SpoolKind : char {
  kWriting = 'T',
  kEvent = 'E',
  kRunning = 'R',
  kAnswerWriting = 'W',
  kAnswered = 'A',
  kFailed = 'F',
  kStatusWriting = 'X',
  kStatus = 'S',
};

struct SpoolName {
  long node = 0;
  int slot = 0;
  SpoolKind kind = SpoolKind::kEvent;
};

// The name of `name`'s file of another kind (`N3.E0` for kind E of node 3, slot 0).
std::string FormatSpoolName(long node, int slot, SpoolKind kind);

// A file name of the spool read back (upper case only); nullopt for any other name.
std::optional<SpoolName> ParseSpoolName(std::string_view file_name);

// True for a name that has an event's extension (`E` or `e` and a digit) but is no spool
// name (`X.E0`, `N03.E1`, `n3.e0`): a batch step gone wrong, worth a line in the log.
bool LooksLikeBadEventName(std::string_view file_name);

// The nodlog argument (`3:ON`, `3:OFF`) of an event of `node`, or nullopt when the text is
// no event of that node.
std::optional<std::string> ParseEventText(std::string_view text, long node);

}  // namespace nodlog::relay

#endif  // NODLOG_TOOLS_RELAY_SPOOL_NAMES_H_
