#ifndef NODLOG_FRAME_MAIN_SEQUENCE_H_
#define NODLOG_FRAME_MAIN_SEQUENCE_H_

#include <functional>
#include <string>

#include "frame/program.h"
#include "platform/platform.h"

namespace nodlog {

// What the main sequence hands the command tail to; main.cc passes the who-called run's
// procedures in, so the frame does not depend on them.
struct Procedures {
  std::function<void(Program&, const std::string&)> who_called_run;
  // Shows the syntax screen and ends the program; the text says why ("no argument").
  std::function<void(Program&, const std::string&)> syntax_screen;
};

// Runs the main sequence. A completed run returns (status 0, nothing to note); every other
// end throws ProgramEnd.
void MainSequence(Program& prog, const Procedures& procedures);

// The program: module start, main sequence, and the one place every end arrives. Closes
// every channel, finishes the platform, notes an end other than a completed run (see
// EndLine) and returns the exit status.
int RunProgram(Platform& platform, const Procedures& procedures);

// The line an end other than a completed run leaves: "nodlog: node 3: <what> (exit 5)",
// without the node while NodeNumber is 0.
std::string EndLine(int16_t node, const ProgramEnd& end);

}  // namespace nodlog

#endif  // NODLOG_FRAME_MAIN_SEQUENCE_H_
