#ifndef NODLOG_FRAME_ERROR_LOG_H_
#define NODLOG_FRAME_ERROR_LOG_H_

#include <string>
#include <string_view>

#include "frame/program.h"

namespace nodlog {

// The error log KESTREL.ERR: a text file of CR LF lines, only ever appended to, shared by
// every node whose PCBoard directory is the same.

// Where the log lies for the run's node: ErrorLogPath of prog.NodeConfig.
std::string ErrorLogPath(const Program& prog);

// Closes the log channel if it is still open from an earlier report, clears a PcboardDir
// of two characters or fewer to blanks (so later paths of the run are built from the empty
// directory) and opens the log for appending on channel::kErrorLog: read-write for
// FrontEndTrap, write-only for RunTrap. The open is a trapped step.
void OpenErrorLog(Program& prog, TrapGroup copy);

// Appends `line` and CR LF to the open log, as one trapped step.
void WriteErrorLog(Program& prog, std::string_view line);

}  // namespace nodlog

#endif  // NODLOG_FRAME_ERROR_LOG_H_
