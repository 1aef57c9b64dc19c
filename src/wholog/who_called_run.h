#ifndef NODLOG_WHOLOG_WHO_CALLED_RUN_H_
#define NODLOG_WHOLOG_WHO_CALLED_RUN_H_

#include <cstdint>
#include <string>

#include "frame/program.h"

namespace nodlog {

// "NodeNumber:Action" as the run reads it: the node field as a rounded number (not range
// tested), the action ON or OFF. A node field beyond 16 bits is the overflow failure, which
// goes to the trap.
struct NodeArgument {
  int16_t node = 0;
  // False for a node field whose number no 16-bit node number holds (65536, -40000): such
  // a node is unknown like any other node without a record, and `node` is then 0.
  bool node_fits = true;
  std::string node_field;  // the node field as given, trimmed
  bool action_valid = false;
  bool log_on = false;
};
NodeArgument ParseNodeArgument(const std::string& argument);

// The whole who-called job for "NodeNumber:Action". Returns after a complete run; ends the
// program itself in every other case.
void WhoCalledRun(Program& prog, const std::string& argument);
// The two windows that end the run; `why` says what ended it, for the end's trace line.
[[noreturn]] void SyntaxScreen(Program& prog, const std::string& why);
[[noreturn]] void NotConfiguredWindow(Program& prog, const std::string& why);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_WHO_CALLED_RUN_H_
