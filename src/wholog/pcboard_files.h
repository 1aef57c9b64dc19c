#ifndef NODLOG_WHOLOG_PCBOARD_FILES_H_
#define NODLOG_WHOLOG_PCBOARD_FILES_H_

#include <string>

#include "frame/program.h"
#include "records/pcboard_records.h"
#include "wholog/run_state.h"

namespace nodlog {

namespace exit_status {
inline constexpr int kPcboardFileMissing = 5;  // a PCBoard file of the node is not there
}  // namespace exit_status

// The run's steps that read PCBoard's own files, read only; what the files say is read by
// the pure readers of pcboard_records.h. Every failure is reported under FileCode 3, which
// ReadPcboardDat sets for the rest of the run.

// Trims the node's PcboardDir (written back) and reads lines 29, 30 and 91 of its
// PCBOARD.DAT; a suffix whose value is above 0 is glued to the caller-log path. A missing
// file ends the program with the missing-file screen (status 5); fewer than 100 lines is a
// failure for the trap.
void ReadPcboardDat(Program& prog, RunState& state);

// Tests that PCBOARD.SYS exists (on both actions; missing: status 5) and on a log-on reads
// SysTimeOn, SysSpeed, SysName and SysUserRecord.
void ReadPcboardSys(Program& prog, RunState& state);

// Takes the excluded names in force from the environment, then ends the program (status 0,
// nothing written) when SysName or the name stored in the node's record, each trimmed and
// written back, is one of them.
void ApplyExcludedNames(Program& prog, RunState& state);

// Log-off: reads the next-to-last caller-log record; when it names the stored caller, takes
// TimeOff from it and MinutesUsed from the record before, and sets the time text (now) and
// speed text (stored). The log stays open on channel::kCallerLog. A missing log (53, not
// created) or one with fewer records than needed is a failure for the trap.
void ReadCallerLog(Program& prog, RunState& state);

// Log-on: reads the caller's USERS record (missing file: status 5). The file stays open on
// channel::kUsersFile until the caller's details are shown.
void ReadUsersRecord(Program& prog, RunState& state);

// The missing-file screen with its tones; returns.
void PcbFileMissing(Program& prog, const std::string& path);
// PcbFileMissing, then every file closed and the program ended with status 5.
[[noreturn]] void EndForMissingFile(Program& prog, const std::string& path);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_PCBOARD_FILES_H_
