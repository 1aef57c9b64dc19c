#include "wholog/pcboard_files.h"

#include <string>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "frame/file_code.h"
#include "frame/message_file.h"
#include "platform/exit_status.h"
#include "records/message_numbers.h"
#include "records/node_config_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr const char* kExcludedEnd = "excluded caller, nothing logged";

std::string PcboardDirTrimmed(Program& prog) { return Trim(prog.NodeConfig.PcboardDir); }

}  // namespace

void ReadPcboardDat(Program& prog, RunState& state) {
  prog.FileCode = file_code::kPcboardDat;
  const std::string dir = PcboardDirTrimmed(prog);
  prog.NodeConfig.PcboardDir = FitField(dir, NodeConfigRecord::kPcboardDirWidth);
  const std::string path = PcboardFilePath(dir, "pcboard.dat");
  if (!FileExists(prog.platform, path)) EndForMissingFile(prog, path);

  Step(prog, [&] {
    prog.channels.Open(channel::kPcboardFile, prog.platform, path, FileMode::kInput,
                       FileAccess::kRead);
  });
  PcboardDat dat;
  for (int line = 1; line <= pcboard_dat::kLinesRead; ++line) {
    dat.TakeLine(line,
                 Step(prog, [&] { return prog.channels.Get(channel::kPcboardFile).ReadLine(); }));
  }
  prog.channels.Close(channel::kPcboardFile);

  state.UsersPath = dat.UsersPath;
  state.CallerLogSuffix = dat.CallerLogSuffix;
  state.CallerLogPath = dat.CallerLog();
}

void ReadPcboardSys(Program& prog, RunState& state) {
  const std::string path = PcboardFilePath(prog.NodeConfig.PcboardDir, "pcboard.sys");
  if (!FileExists(prog.platform, path)) EndForMissingFile(prog, path);
  if (!state.LogOnAction) return;

  Step(prog, [&] {
    prog.channels.Open(channel::kPcboardFile, prog.platform, path, FileMode::kBinary,
                       FileAccess::kRead);
  });
  const int ch = channel::kPcboardFile;
  const PcboardSys sys = PcboardSys::Parse(
      Step(prog, [&] { return prog.channels.Get(ch).Get(1, pcboard_sys::kBytesRead); }));
  prog.channels.Close(ch);
  state.SysTimeOn = sys.SysTimeOn;
  state.SysSpeed = sys.SysSpeed;
  state.SysName = sys.SysName;
  state.SysUserRecord = sys.SysUserRecord;
}

void ApplyExcludedNames(Program& prog, RunState& state) {
  state.ExcludedNames = ExcludedNames(
      Step(prog, [&]() -> const std::vector<std::string>& { return prog.platform.Environment(); }));
  state.SysName = Trim(state.SysName);
  if (IsExcludedName(state.ExcludedNames, state.SysName)) {
    prog.channels.CloseAll();
    throw ProgramEnd{exit_status::kDone, kExcludedEnd};
  }
  const std::string stored = Trim(state.Who.CallerName);
  state.Who.CallerName = FitField(stored, WhoRecord::kCallerNameWidth);
  if (IsExcludedName(state.ExcludedNames, stored)) {
    prog.channels.CloseAll();
    throw ProgramEnd{exit_status::kDone, kExcludedEnd};
  }
}

void ReadCallerLog(Program& prog, RunState& state) {
  const int ch = channel::kCallerLog;
  // PCBoard's log: a missing one is Failure 53, never created here.
  Step(prog, [&] {
    prog.channels.Open(ch, prog.platform, state.CallerLogPath, FileMode::kBinaryExisting,
                       FileAccess::kRead);
  });
  const int64_t length = Step(prog, [&] { return prog.channels.Get(ch).Length(); });

  const std::string name = Trim(state.Who.CallerName);
  state.Who.CallerName = FitField(name, WhoRecord::kCallerNameWidth);
  LogOffSearch search(caller_log::RecordCount(length), name);
  while (const auto k = search.Wanted()) {
    // A record number below 1 gives a position below 1, which the read refuses.
    search.Take(Step(prog, [&] {
      return prog.channels.Get(ch).Get(caller_log::RecordPosition(*k), caller_log::kRecordSize);
    }));
  }

  const LogOffEntry& entry = search.Entry();
  if (!entry.named) return;
  state.TimeOff = entry.TimeOff;
  state.TimeText = prog.platform.Time().substr(0, 5);
  if (entry.MinutesUsed) state.MinutesUsed = *entry.MinutesUsed;
  state.SpeedText = state.Who.CallerSpeed;
}

void ReadUsersRecord(Program& prog, RunState& state) {
  if (!FileExists(prog.platform, state.UsersPath)) EndForMissingFile(prog, state.UsersPath);
  // A record number of 0 gives a position below 1, which the read refuses.
  state.UserPosition = UserRecordPosition(static_cast<int64_t>(state.SysUserRecord));
  const int ch = channel::kUsersFile;
  Step(prog, [&] {
    prog.channels.Open(ch, prog.platform, state.UsersPath, FileMode::kBinary,
                       FileAccess::kReadWrite);
  });
  const std::string bytes =
      Step(prog, [&] { return prog.channels.Get(ch).Get(state.UserPosition, UserRecord::kSize); });
  state.User = UserRecord::Parse(bytes);
}

void PcbFileMissing(Program& prog, const std::string& path) {
  ProcedureScope scope(prog, Procedure::kPcbFileMissing);
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  screen.Print(ReadMessage(prog, message::kPcboardFileMissing), true);
  screen.Print("  " + UpperCase(path) + " " + ReadMessage(prog, message::kNotFound), true);
  prog.platform.Tone(1500, 20);
  WaitTicks(prog.platform, 16);
  prog.platform.Tone(1000, 10);
  WaitTicks(prog.platform, 16);
  WaitTicks(prog.platform, 16);
}

void EndForMissingFile(Program& prog, const std::string& path) {
  PcbFileMissing(prog, path);
  prog.channels.CloseAll();
  throw ProgramEnd{exit_status::kPcboardFileMissing,
                   AbsentFileText(prog.platform, path, UpperCase(path))};
}

}  // namespace nodlog
