#ifndef NODLOG_SUPPORT_FILES_H_
#define NODLOG_SUPPORT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace nodlog {

// A path as a data file gives it (Kestrel.cfg, Kestrel.opt, PCBOARD.DAT), trimmed: a DOS
// path, whose leading `/` is a separator like `\` (rooted on the current drive). The host
// takes a leading `/` as a host path, which only the sysop's environment may name.
std::string DosPathFromFile(std::string_view path);

// flag = -1 when the file can be opened for reading now, else 0. Only the first 79
// characters of the name count and a NUL ends it early; an empty name is 0. Never fails.
void FileExists(Platform& platform, std::string_view name, int16_t& flag);
// The same as a result.
bool FileExists(Platform& platform, std::string_view name);

// What a run says of a file that FileExists found absent, `shown` being the path as the
// sysop is to read it: "`shown` not found", or what the platform knows more (WhyAbsent):
// "`shown`: drive C: is not mapped (set KESTREL_DRIVE_C ...)", "`shown` is a directory".
std::string AbsentFileText(Platform& platform, const std::string& path, const std::string& shown);

// Deletes the file. failed = -1 when it did not exist or could not be deleted; on success
// the flag is left as it was. Never fails.
void DeleteFile(Platform& platform, std::string_view name, int16_t& failed);

// Returns after n timer ticks (n taken as unsigned 16-bit): the first unit ends at the next
// tick boundary, so the wait lasts between n - 1 and n ticks. Sleeps, never spins.
void WaitTicks(Platform& platform, int n);

// Waits up to `seconds`, polling the keyboard; returns early (the key taken) when one is
// pressed. True when a key ended the wait.
bool WaitSecondsOrKey(Platform& platform, double seconds);

bool ShareInstalled(Platform& platform);
bool NovellPresent(Platform& platform);

// The fallback end for failures inside the string utilities: yellow on blue, cleared
// screen, "Error " and the number as BASIC prints numbers, then bright white on blue, and
// the program ends with the failure number as its status (a failure never reads as success).
[[noreturn]] void UtilErrorExit(Platform& platform, int16_t number);

}  // namespace nodlog

#endif  // NODLOG_SUPPORT_FILES_H_
