#include "wholog/pcboard_files.h"

#include <array>
#include <string>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "frame/message_file.h"
#include "frame/node_config_record.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

std::string PcboardDirTrimmed(Program& prog) { return Trim(prog.NodeConfig.PcboardDir); }

// Reads `width` bytes at `position` of the open channel; a short read is blank-padded.
std::string GetField(Program& prog, int number, int64_t position, size_t width) {
  std::string bytes = Step(prog, [&] { return prog.channels.Get(number).Get(position, width); });
  bytes.resize(width, ' ');
  return bytes;
}

}  // namespace

std::string PcboardFilePath(std::string_view pcboard_dir, std::string_view name) {
  return Trim(pcboard_dir) + "\\" + std::string(name);
}

std::string CallerLogPathWithSuffix(std::string_view path, std::string_view suffix) {
  std::string result(path);
  if (ReadNumber(suffix) > 0) result += suffix;
  return result;
}

void ReadPcboardDat(Program& prog, RunState& state) {
  prog.FileCode = 3;
  const std::string dir = PcboardDirTrimmed(prog);
  prog.NodeConfig.PcboardDir = FitField(dir, NodeConfigRecord::kPcboardDirWidth);
  const std::string path = PcboardFilePath(dir, "pcboard.dat");
  if (!FileExists(prog.platform, path)) EndForMissingFile(prog, path);

  Step(prog, [&] {
    prog.channels.Open(channel::kPcboardFile, prog.platform, path, FileMode::kInput,
                       FileAccess::kRead);
  });
  for (int line = 1; line <= pcboard_dat::kLinesRead; ++line) {
    const std::string text =
        Step(prog, [&] { return prog.channels.Get(channel::kPcboardFile).ReadLine(); });
    if (line == pcboard_dat::kUsersPathLine) state.UsersPath = Trim(text);
    if (line == pcboard_dat::kCallerLogPathLine) state.CallerLogPath = Trim(text);
    if (line == pcboard_dat::kCallerLogSuffixLine) state.CallerLogSuffix = Trim(text);
  }
  prog.channels.Close(channel::kPcboardFile);

  state.CallerLogPath = CallerLogPathWithSuffix(state.CallerLogPath, state.CallerLogSuffix);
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
  state.SysTimeOn = GetField(prog, ch, pcboard_sys::kTimeOnPosition, pcboard_sys::kTimeOnWidth);
  state.SysSpeed = GetField(prog, ch, pcboard_sys::kSpeedPosition, pcboard_sys::kSpeedWidth);
  state.SysName = GetField(prog, ch, pcboard_sys::kNamePosition, pcboard_sys::kNameWidth);
  // Missing bytes read as 0, which the USERS step then refuses.
  std::string number =
      Step(prog, [&] { return prog.channels.Get(ch).Get(pcboard_sys::kUserRecordPosition, 2); });
  number.resize(2, '\0');
  state.SysUserRecord = GetUint16(number, 0);
  prog.channels.Close(ch);
}

void ApplyExcludedNames(Program& prog, RunState& state) {
  state.SysName = Trim(state.SysName);
  if (IsExcludedName(state.SysName)) {
    prog.channels.CloseAll();
    throw ProgramEnd{0};
  }
  const std::string stored = Trim(state.Who.CallerName);
  state.Who.CallerName = FitField(stored, WhoRecord::kCallerNameWidth);
  if (IsExcludedName(stored)) {
    prog.channels.CloseAll();
    throw ProgramEnd{0};
  }
}

bool NameOccursIn(std::string_view text, std::string_view name) {
  if (text.empty()) return false;
  return text.find(name) != std::string_view::npos;
}

std::string TimeOffFrom(std::string_view text) {
  std::array<std::string, 2> by_open;
  SplitFields(text, "(", by_open);
  std::array<std::string, 2> by_close;
  SplitFields(by_open[1], ")", by_close);
  return FitField(by_close[0], 5);
}

std::string MinutesUsedFrom(std::string_view record_text) {
  std::array<std::string, 2> fields;
  SplitFields(record_text, ":", fields);
  return FitField(fields[1], 3);
}

void ReadCallerLog(Program& prog, RunState& state) {
  const int ch = channel::kCallerLog;
  Step(prog, [&] {
    prog.channels.Open(ch, prog.platform, state.CallerLogPath, FileMode::kBinary,
                       FileAccess::kRead);
  });
  const int64_t length = Step(prog, [&] { return prog.channels.Get(ch).Length(); });
  const int64_t n = length / static_cast<int64_t>(caller_log::kRecordSize);
  const int64_t k = n - 1;

  // A record number below 1 gives a position below 1, which the read refuses.
  const std::string record = Step(prog, [&] {
    return prog.channels.Get(ch).Get(caller_log::RecordPosition(k), caller_log::kRecordSize);
  });
  const std::string text = Trim(std::string_view(record).substr(0, caller_log::kTextWidth));

  const std::string name = Trim(state.Who.CallerName);
  state.Who.CallerName = FitField(name, WhoRecord::kCallerNameWidth);
  if (!NameOccursIn(text, name)) return;

  state.TimeOff = TimeOffFrom(text);
  state.TimeText = prog.platform.Time().substr(0, 5);
  const std::string before = Step(prog, [&] {
    return prog.channels.Get(ch).Get(caller_log::RecordPosition(k - 1), caller_log::kRecordSize);
  });
  state.MinutesUsed = MinutesUsedFrom(std::string_view(before).substr(0, caller_log::kTextWidth));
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
  ProcedureScope scope(prog, TrapGroup::kFrontEnd);
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  screen.Print(ReadMessage(prog, 102), true);
  screen.Print("  " + UpperCase(path) + " " + ReadMessage(prog, 87), true);
  prog.platform.Tone(1500, 20);
  WaitTicks(prog.platform, 16);
  prog.platform.Tone(1000, 10);
  WaitTicks(prog.platform, 16);
  WaitTicks(prog.platform, 16);
}

void EndForMissingFile(Program& prog, const std::string& path) {
  PcbFileMissing(prog, path);
  prog.channels.CloseAll();
  throw ProgramEnd{5};
}

}  // namespace nodlog
