#ifndef NODLOG_WHOLOG_PCBOARD_FILES_H_
#define NODLOG_WHOLOG_PCBOARD_FILES_H_

#include <string>
#include <string_view>

#include "frame/program.h"
#include "wholog/run_state.h"

namespace nodlog {

// PCBoard's own files, read only. Every failure is reported under FileCode 3, which
// ReadPcboardDat sets for the rest of the run.

// Trims the node's PcboardDir (written back) and reads lines 29, 30 and 91 of its
// PCBOARD.DAT; a suffix whose value is above 0 is glued to the caller-log path. A missing
// file ends the program with the missing-file screen (status 5); fewer than 100 lines is a
// failure for the trap.
void ReadPcboardDat(Program& prog, RunState& state);

// Tests that PCBOARD.SYS exists (on both actions; missing: status 5) and on a log-on reads
// SysTimeOn, SysSpeed, SysName and SysUserRecord.
void ReadPcboardSys(Program& prog, RunState& state);

// Ends the program (status 0, nothing written) when SysName or the name stored in the
// node's record, each trimmed and written back, is one of the excluded names.
void ApplyExcludedNames(Program& prog, RunState& state);

// Log-off: reads the next-to-last caller-log record; when it names the stored caller, takes
// TimeOff from it and MinutesUsed from the record before, and sets the time text (now) and
// speed text (stored). The log stays open on channel::kCallerLog. A log with fewer records
// than needed is a failure for the trap.
void ReadCallerLog(Program& prog, RunState& state);

// Log-on: reads the caller's USERS record (missing file: status 5). The file stays open on
// channel::kUsersFile until the caller's details are shown.
void ReadUsersRecord(Program& prog, RunState& state);

// The missing-file screen with its tones; returns.
void PcbFileMissing(Program& prog, const std::string& path);
// PcbFileMissing, then every file closed and the program ended with status 5.
[[noreturn]] void EndForMissingFile(Program& prog, const std::string& path);

// `name` in the node's PCBoard directory: the trimmed directory, a backslash, the name
// ("pcboard.dat", "pcboard.sys").
std::string PcboardFilePath(std::string_view pcboard_dir, std::string_view name);
// The caller log's path: the path of line 30 with the suffix of line 91 glued on (nothing
// between) when the suffix's value is above 0.
std::string CallerLogPathWithSuffix(std::string_view path, std::string_view suffix);

// True iff `name` occurs in `text` (exact case); an empty name occurs in any non-empty text.
bool NameOccursIn(std::string_view text, std::string_view name);
// TimeOff from a caller-log text: what stands between the first "(" and the ")" after it,
// cut or blank-padded to 5 (blank when the text starts with "(").
std::string TimeOffFrom(std::string_view text);
// MinutesUsed from a caller-log record: what follows the first ":" up to the next, cut or
// blank-padded to 3.
std::string MinutesUsedFrom(std::string_view record_text);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_PCBOARD_FILES_H_
