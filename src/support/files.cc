// Placeholder definitions; the real routines replace this file.
#include "support/files.h"

namespace nodlog {
void FileExists(Platform&, std::string_view, int16_t& flag) { flag = 0; }
bool FileExists(Platform&, std::string_view) { return false; }
void DeleteFile(Platform&, std::string_view, int16_t& failed) { failed = -1; }
void WaitTicks(Platform&, int) {}
bool WaitSecondsOrKey(Platform&, double) { return false; }
bool ShareInstalled(Platform& p) { return p.ShareInstalled(); }
bool NovellPresent(Platform& p) { return p.NovellPresent(); }
void UtilErrorExit(Platform&, int16_t number) { throw ProgramEnd{number}; }
}  // namespace nodlog
