// Placeholder; the who-called run's entry replaces this file.
#include "wholog/who_called_run.h"

namespace nodlog {
void WhoCalledRun(Program&, const std::string&) {}
void SyntaxScreen(Program&) { throw ProgramEnd{0}; }
void NotConfiguredWindow(Program&) { throw ProgramEnd{0}; }
}  // namespace nodlog
