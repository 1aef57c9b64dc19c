#ifndef NODLOG_WHOLOG_STATUS_WINDOW_H_
#define NODLOG_WHOLOG_STATUS_WINDOW_H_

#include "frame/program.h"
#include "textwin/text_windows.h"
#include "wholog/run_state.h"

namespace nodlog {

// The status window: toolkit window 3, interior rows 8-18 and columns 12-68. It is never
// closed; it stays on screen when the program ends.
WindowSpec StatusWindowSpec();

// The notice centred on the window's bottom border.
inline constexpr const char* kStatusNotice = " One line per call, kept for every node ";

// Clears the screen and draws the window with its labels, the time and speed boxes and
// " Reading Caller Log ". Stores messages 146 (with a blank), 147 and 112 in ErrorLines 1,
// 3 and 4. Trims state.TimeText and state.SpeedText and sets state.NodeText.
void DrawStatusFrame(Program& prog, RunState& state);

// The caller's name, city, security level and node, then " Sysop OnLine " or " Writing BLT
// File ". Closes the USERS file. Sets state.SecurityText (trimmed) and trims state.NodeText.
void ShowCallerDetails(Program& prog, RunState& state);

// After the bulletin of a log-off of an ordinary caller: " Done! ".
void ShowDone(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_STATUS_WINDOW_H_
