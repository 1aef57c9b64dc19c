#include "frame/error_log.h"

#include "frame/error_trap.h"
#include "records/package_names.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {

std::string ErrorLogPath(const Program& prog) { return ErrorLogPath(prog.NodeConfig); }

void OpenErrorLog(Program& prog, TrapGroup copy) {
  prog.channels.Close(channel::kErrorLog);
  if (Trim(prog.NodeConfig.PcboardDir).size() <= 2) {
    prog.NodeConfig.PcboardDir.assign(NodeConfigRecord::kPcboardDirWidth, ' ');
  }
  const FileAccess access =
      copy == TrapGroup::kFrontEnd ? FileAccess::kReadWrite : FileAccess::kWrite;
  Step(prog, [&] {
    prog.channels.Open(channel::kErrorLog, prog.platform, ErrorLogPath(prog), FileMode::kAppend,
                       access);
  });
}

void WriteErrorLog(Program& prog, std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  Step(prog, [&] { prog.channels.Get(channel::kErrorLog).Write(bytes); });
}

}  // namespace nodlog
