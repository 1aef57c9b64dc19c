#include "frame/options.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/error_trap.h"
#include "frame/file_code.h"
#include "frame/where_code.h"
#include "platform/ascii_case.h"
#include "platform/exit_status.h"
#include "records/home_dir.h"
#include "records/package_names.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// Reads `n` bytes from the start of the package file on its channel; bytes the file does
// not hold read as NULs.
std::string ReadPackageBytes(Program& prog, size_t n) {
  std::string bytes =
      Step(prog, [&] { return prog.channels.Get(channel::kPackageFile).Get(1, n); });
  bytes.resize(n, '\0');
  return bytes;
}

int64_t PackageFileLength(Program& prog) {
  return Step(prog, [&] { return prog.channels.Get(channel::kPackageFile).Length(); });
}

void OpenPackageFile(Program& prog, const std::string& path, FileAccess access) {
  Step(prog, [&] {
    prog.channels.Open(channel::kPackageFile, prog.platform, path, FileMode::kBinary, access);
  });
}

}  // namespace

void FindHomeDir(Program& prog) {
  ProcedureScope scope(prog, Procedure::kFindHomeDir);
  const std::vector<std::string>& environment =
      Step(prog, [&]() -> const std::vector<std::string>& { return prog.platform.Environment(); });
  HomeDirSearch found = FindHomeDir(
      environment, [&prog](const std::string& path) { return FileExists(prog.platform, path); },
      {prog.HomeDir, prog.HomeDirFound, prog.NoShareCheck});
  prog.HomeDir = std::move(found.HomeDir);
  prog.HomeDirFound = found.HomeDirFound;
  prog.NoShareCheck = found.NoShareCheck;
}

void LoadOptions(Program& prog) {
  ProcedureScope scope(prog, Procedure::kLoadOptions);
  FindHomeDir(prog);
  prog.FileCode = file_code::kOptions;
  const std::string path = prog.HomeDir + package_file::kOptions;
  if (!FileExists(prog.platform, path)) {
    NotConfiguredExit(prog, AbsentFileText(prog.platform, path, path));
  }
  OpenPackageFile(prog, path, FileAccess::kRead);
  const int64_t length = PackageFileLength(prog);
  if (!OptionsFileLoadable(length)) {
    NotConfiguredExit(prog, LengthFault(path, length, std::to_string(OptionsRecord::kSize)));
  }
  prog.Options = OptionsRecord::Parse(ReadPackageBytes(prog, OptionsRecord::kSize));
  int16_t sound = 0;
  TestBit(std::string(1, static_cast<char>(prog.Options.OptionFlags1)), OptionsRecord::kSoundBit,
          sound);
  prog.SoundEnabled = sound != 0 ? -1 : 0;
  prog.channels.Close(channel::kPackageFile);
}

void CheckConfiguration(Program& prog) {
  ProcedureScope scope(prog, Procedure::kCheckConfiguration);
  prog.WhereCode = where_code::kCheckConfiguration;
  ArmTrap(prog, TrapGroup::kFrontEnd);
  LoadOptions(prog);

  prog.FileCode = file_code::kNodeConfig;
  const std::string config = prog.HomeDir + package_file::kNodeConfig;
  OpenPackageFile(prog, config, FileAccess::kRead);
  const int64_t config_length = PackageFileLength(prog);
  if (!NodeConfigHasRecord(config_length)) {
    NotConfiguredExit(prog, LengthFault(config, config_length,
                                        "at least " + std::to_string(NodeConfigRecord::kSize)));
  }
  prog.channels.CloseAll();

  // Opened for writing as well although nothing is written: a Kestrel.opt that cannot be
  // opened so stops the start-up here, through the trap.
  prog.FileCode = file_code::kOptions;
  const std::string options = prog.HomeDir + package_file::kOptions;
  OpenPackageFile(prog, options, FileAccess::kReadWrite);
  prog.Options = OptionsRecord::Parse(ReadPackageBytes(prog, OptionsRecord::kSize));
  const int64_t length = PackageFileLength(prog);
  if (!OptionsFileConfigured(length, prog.Options.Version)) {
    ScreenBuffer& screen = prog.screen();
    screen.SetColor(15, 0);
    screen.Clear();
    screen.Print("KestrelKit Not Configured!  Exiting...", true);
    prog.channels.CloseAll();
    const std::string why = length != static_cast<int64_t>(OptionsRecord::kSize)
                                ? LengthFault(options, length, std::to_string(OptionsRecord::kSize))
                                : options + " has version \"" + prog.Options.Version + "\", \"" +
                                      std::string(OptionsRecord::kCurrentVersion) + "\" expected";
    throw ProgramEnd{exit_status::kDone, "not configured: " + why};
  }
  prog.channels.CloseAll();
}

void NotConfiguredExit(Program& prog, const std::string& why) {
  ProcedureScope scope(prog, Procedure::kNotConfiguredExit);
  prog.channels.CloseAll();
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  screen.Print("KestrelKit v1.0 Auto Message NOT configured.  Exiting...", true);
  throw ProgramEnd{exit_status::kDone, "not configured: " + why};
}

std::string LengthFault(const std::string& path, int64_t length, std::string_view expected) {
  return path + " is " + std::to_string(length) + " bytes, " + std::string(expected) + " expected";
}

}  // namespace nodlog
