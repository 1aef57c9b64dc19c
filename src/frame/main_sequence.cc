// Placeholder; the main sequence replaces this file.
#include "frame/main_sequence.h"

namespace nodlog {
void MainSequence(Program&, const Procedures&) { throw ProgramEnd{0}; }
int RunProgram(Platform&, const Procedures&) { return 0; }
}  // namespace nodlog
