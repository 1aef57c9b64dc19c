#ifndef NODLOG_TOOLS_BOARD_SAMPLE_BOARD_H_
#define NODLOG_TOOLS_BOARD_SAMPLE_BOARD_H_

#include <string>

#include "board/board.h"

namespace nodlog::board::sample {

// The sample board: the standard board (standard_board.h) with six callers in its USERS
// file, the sysop SAM SYSOP in record 1, and a line limit of 200. `make_board` and
// `kestrel sample` write it and play PCBoard's part of a call on it.

inline constexpr int kDefaultNodes = 3;

// Writes the sample board of nodes 1 to `nodes` on drive C: `board`.
void WriteSampleBoard(const Board& board, int nodes);

// True when drive C: `board` holds the sample board's USERS file, byte for byte: the calls
// below are played only there, never on a real board's files.
bool IsSampleBoard(const Board& board);

// What PCBoard does when the caller of USERS record `record` logs on to `node` at `time`
// (HH:MM) at `speed`: writes the node's PCBOARD.SYS and appends the log-on to its caller log,
// dated today. Returns the caller's name. Throws std::invalid_argument for a record that
// holds no sample caller and std::runtime_error for a node the board does not have.
std::string LogOn(const Board& board, int node, int record, const std::string& time,
                  const std::string& speed);

// What PCBoard does when the caller on line on `node` leaves at `time` after `minutes`: the
// minutes used, "Off Normally" and the closing rule in the caller log. Returns the caller's
// name; throws std::runtime_error when nobody is on line there.
std::string LogOff(const Board& board, int node, const std::string& time, int minutes);

// What PCBoard writes while the caller is on line: `text` as a detail line of the node's caller
// log (indented by 6), such as "(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=0  CPS=1650".
// Throws std::runtime_error for a node the board does not have or one with no caller log.
void Detail(const Board& board, int node, const std::string& text);

// What PCBoard does once the log-off's batch step has run: leaves the node's PCBOARD.SYS at
// rest, with no caller on line. Throws std::runtime_error for a node the board does not have.
void Rest(const Board& board, int node);

}  // namespace nodlog::board::sample

#endif  // NODLOG_TOOLS_BOARD_SAMPLE_BOARD_H_
