// Placeholder; the home-directory search and options loader replace this file.
#include "frame/options.h"

namespace nodlog {
void FindHomeDir(Program&) {}
void LoadOptions(Program&) {}
void CheckConfiguration(Program&) {}
void NotConfiguredExit(Program&) { throw ProgramEnd{0}; }
}  // namespace nodlog
