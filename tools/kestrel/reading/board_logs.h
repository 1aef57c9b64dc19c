#ifndef NODLOG_TOOLS_KESTREL_READING_BOARD_LOGS_H_
#define NODLOG_TOOLS_KESTREL_READING_BOARD_LOGS_H_

#include <optional>
#include <string>
#include <vector>

#include "kestrel/reading/quiet_platform.h"

namespace nodlog::kestrel {

// One caller log of the board.
struct NodeLog {
  int node = 0;
  std::string path;          // DOS path: line 30 of the node's PCBOARD.DAT, line 91 glued on
  std::vector<int> sharing;  // further nodes whose PCBOARD.DAT names the same log
  std::string sysop;         // the trimmed name of USERS record 1; empty when unreadable
};

struct BoardLogs {
  std::string home;                   // the home directory, as the sysop reads it
  std::vector<NodeLog> logs;          // in node order, each log once
  std::vector<std::string> problems;  // a line for each node whose log cannot be found
  std::vector<std::string> notes;     // what the sysop should know about the list
};

// Finds the caller log of every node (only `only_node` when given) as nodlog does: the home
// directory, Kestrel.cfg's record of the node, its PCBoard directory's PCBOARD.DAT (lines 29,
// 30 and 91), all through the drive mapping of `platform`. False with `error` when the board
// has no usable Kestrel.cfg or `only_node` is not one of its nodes.
bool FindBoardLogs(QuietPlatform& platform, std::optional<int> only_node, BoardLogs& board,
                   std::string& error);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_BOARD_LOGS_H_
