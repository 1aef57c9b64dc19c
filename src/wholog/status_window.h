#ifndef NODLOG_WHOLOG_STATUS_WINDOW_H_
#define NODLOG_WHOLOG_STATUS_WINDOW_H_

#include <string>

#include "frame/program.h"
#include "textwin/text_windows.h"
#include "wholog/run_state.h"

namespace nodlog {

// The status window: toolkit window 3, interior rows 8-18 and columns 12-68. It is never
// closed; it stays on screen when the program ends.
WindowSpec StatusWindowSpec();

// The notice centred on the window's bottom border.
inline constexpr const char* kStatusNotice = " One line per call, kept for every node ";

// The texts of the window's boxes, as shown there (trimmed), which the bulletin writes too.
struct StatusTexts {
  std::string TimeText;
  std::string SpeedText;
  std::string NodeText;      // the node with all its digits
  std::string SecurityText;  // set by ShowCallerDetails
};

// Clears the screen and draws the window with its labels, the time and speed boxes and
// " Reading Caller Log ". Stores messages 146 (with a blank), 147 and 112 in ErrorLines 1,
// 3 and 4. Returns the time and speed of `state`, trimmed, and the node's text (not yet
// trimmed).
StatusTexts DrawStatusFrame(Program& prog, const RunState& state);

// The caller's name, city, security level and node. Returns `texts` with the security level
// set and the node's text trimmed, as shown.
StatusTexts ShowCallerDetails(Program& prog, const RunState& state, StatusTexts texts);

// Below the caller's details: " Sysop OnLine " or " Writing BLT File ".
void ShowCallerStatus(Program& prog, const RunState& state);

// After the bulletin of a log-off of an ordinary caller: " Done! ".
void ShowDone(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_STATUS_WINDOW_H_
