#ifndef NODLOG_WHOLOG_WHO_CALLED_RUN_H_
#define NODLOG_WHOLOG_WHO_CALLED_RUN_H_

#include <string>

#include "frame/program.h"

namespace nodlog {

// The whole who-called job for "NodeNumber:Action". Returns after a complete run; ends the
// program itself in every other case.
void WhoCalledRun(Program& prog, const std::string& argument);
[[noreturn]] void SyntaxScreen(Program& prog);
[[noreturn]] void NotConfiguredWindow(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_WHO_CALLED_RUN_H_
