#ifndef NODLOG_FRAME_PROGRAM_H_
#define NODLOG_FRAME_PROGRAM_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/channels.h"
#include "platform/platform.h"
#include "records/node_config_record.h"
#include "records/options_record.h"
#include "textwin/text_windows.h"

namespace nodlog {

// The procedure groups of the error trap: which copy serves a failure.
enum class TrapGroup { kFrontEnd, kRun };

// One copy of the error trap.
struct TrapCopy {
  bool active = false;  // armed once, active for the rest of the run
  bool busy = false;    // handling a failure now
  int16_t TrapRetryCount = 0;
  int16_t reporting = 0;  // the failure number being handled while busy
  // The file the failure being handled concerns (as its report names it) and what the host
  // refused there, so that a failure of the report itself still names them.
  std::string reporting_file;
  std::string reporting_cause;
  bool nested = false;  // became busy while the other copy was busy reporting
};

// The program-wide state, created at start and passed by reference to every procedure.
//
// Naming: the program's state (here, in RunState and in the records) and its procedures keep
// their established names as written (HomeDir, FileCode, LoadOptions, WhoRecord), so that a
// name reads the same wherever the program is discussed; helpers and everything else follow
// the project's Google style (platform, windows, ReadPackageBytes, kStatusRow).
struct Program {
  explicit Program(Platform& p) : platform(p), windows(p) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform& platform;
  TextWindows windows;
  ChannelTable channels;

  std::string HomeDir;
  bool HomeDirFound = false;  // once found in a run, it stays found
  OptionsRecord Options;
  int16_t SoundEnabled = 0;
  int16_t NoShareCheck = 0;

  int16_t WhereCode = 0;
  int16_t FileCode = 0;
  std::array<std::string, 16> ErrorLines{};

  TrapCopy FrontEndTrap;
  TrapCopy RunTrap;
  // The groups of the procedures now running, innermost last (see ProcedureScope).
  std::vector<TrapGroup> procedures;
  // Armed by the first CenterText / CenterInField of the run (see UtilErrorExit).
  bool UtilErrorArmed = false;

  int16_t NodeNumber = 0;
  NodeConfigRecord NodeConfig;

  // Convenience for the console screen.
  ScreenBuffer& screen() { return platform.Screen(); }
};

}  // namespace nodlog

#endif  // NODLOG_FRAME_PROGRAM_H_
