#ifndef NODLOG_FRAME_OPTIONS_H_
#define NODLOG_FRAME_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/program.h"

namespace nodlog {

// Sets HomeDir, HomeDirFound and NoShareCheck from the environment (see records/home_dir.h), the
// environment read as a trapped step. Never fails otherwise.
void FindHomeDir(Program& prog);
// FindHomeDir, then re-reads Kestrel.opt into Options and derives SoundEnabled. Ends the
// program through NotConfiguredExit when the file is missing or shorter than 285 bytes.
// The options are never kept from one procedure to the next: each top-level procedure that
// needs them calls LoadOptions, so a run sees Kestrel.opt as it is at that step.
void LoadOptions(Program& prog);
// The start-up check of Kestrel.cfg and Kestrel.opt; returns only when both are usable,
// with every file closed.
void CheckConfiguration(Program& prog);
// `why` names the file and what is wrong with it ("C:\KESTREL\Kestrel.opt not found").
[[noreturn]] void NotConfiguredExit(Program& prog, const std::string& why);

// What is wrong with a package file that is `length` bytes long where `expected` are
// needed: "C:\KESTREL\Kestrel.opt is 284 bytes, 285 expected".
std::string LengthFault(const std::string& path, int64_t length, std::string_view expected);

}  // namespace nodlog

#endif  // NODLOG_FRAME_OPTIONS_H_
