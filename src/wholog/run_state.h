#ifndef NODLOG_WHOLOG_RUN_STATE_H_
#define NODLOG_WHOLOG_RUN_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "records/pcboard_records.h"
#include "records/who_record.h"

namespace nodlog {

// The values one log-on or log-off run carries from step to step.
struct RunState {
  bool LogOnAction = true;
  int NodeCount = 0;
  // Set when a log-on falls on a new day of the year; cleared when a header is written.
  bool DateChanged = false;

  // The node's record in Who.dat.
  WhoRecord Who;
  // Who.dat ended before the end of the node's record when it was read: the write-back
  // extends the file.
  bool WhoBeyondEnd = false;

  // The callers whose runs end at once (KESTREL_HIDE or the built-in names).
  std::vector<std::string> ExcludedNames;

  // From PCBOARD.DAT.
  std::string UsersPath;
  std::string CallerLogPath;
  std::string CallerLogSuffix;

  // From PCBOARD.SYS, on a log-on only; empty on a log-off.
  std::string SysTimeOn;
  std::string SysSpeed;
  std::string SysName;
  uint16_t SysUserRecord = 0;

  // The caller's USERS record (log-on) and its 1-based byte position.
  UserRecord User;
  int64_t UserPosition = 0;

  // From the caller log on a log-off; blanks unless the log names the caller.
  std::string TimeOff = std::string(5, ' ');
  std::string MinutesUsed = std::string(3, ' ');

  // The time and speed for the window (StatusTexts holds them as shown, for the bulletin).
  std::string TimeText;
  std::string SpeedText;
};

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_RUN_STATE_H_
