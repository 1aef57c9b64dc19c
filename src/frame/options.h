#ifndef NODLOG_FRAME_OPTIONS_H_
#define NODLOG_FRAME_OPTIONS_H_

#include "frame/program.h"

namespace nodlog {

// Sets HomeDir (from KESTREL, else the PATH, else empty) and NoShareCheck. Never fails.
void FindHomeDir(Program& prog);
// FindHomeDir, then re-reads Kestrel.opt into Options and derives SoundEnabled. Ends the
// program through NotConfiguredExit when the file is missing or shorter than 285 bytes.
void LoadOptions(Program& prog);
// The start-up check of Kestrel.cfg and Kestrel.opt; returns only when both are usable,
// with every file closed.
void CheckConfiguration(Program& prog);
[[noreturn]] void NotConfiguredExit(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_FRAME_OPTIONS_H_
