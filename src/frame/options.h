#ifndef NODLOG_FRAME_OPTIONS_H_
#define NODLOG_FRAME_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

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
// `why` names the file and what is wrong with it ("C:\KESTREL\Kestrel.opt not found").
[[noreturn]] void NotConfiguredExit(Program& prog, const std::string& why);

// What is wrong with a package file that is `length` bytes long where `expected` are
// needed: "C:\KESTREL\Kestrel.opt is 284 bytes, 285 expected".
std::string LengthFault(const std::string& path, int64_t length, std::string_view expected);

// The start-up's rules for the package files, for every tool that judges them.
// LoadOptions reads Kestrel.opt only when it holds at least one whole record.
bool OptionsFileLoadable(int64_t length);
// CheckConfiguration accepts Kestrel.opt of exactly one record holding the current version.
bool OptionsFileConfigured(int64_t length, std::string_view version);
// Kestrel.cfg holds at least one whole node record.
bool NodeConfigHasRecord(int64_t length);

}  // namespace nodlog

#endif  // NODLOG_FRAME_OPTIONS_H_
