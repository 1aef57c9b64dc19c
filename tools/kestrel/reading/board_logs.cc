#include "kestrel/reading/board_logs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "kestrel/reading/board_files.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/pcboard_dat_lines.h"
#include "records/node_config_record.h"
#include "records/pcboard_records.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

// Why nodlog finds no readable file at the DOS path `dos`, after its shown path.
std::string WhyMissing(QuietPlatform& platform, const std::string& dos) {
  HostNames::Resolution r = platform.Names().Resolve(dos);
  if (r.failure != 0) return dos + ": " + PathFault(dos, r.failure);
  std::error_code ec;
  if (std::filesystem::is_directory(r.host_path, ec))
    return ShownPath(platform.Names(), dos) + " is a directory";
  if (std::filesystem::exists(r.host_path, ec)) {
    return ShownPath(platform.Names(), dos) + " cannot be opened for reading";
  }
  return ShownPath(platform.Names(), dos) + " not found";
}

}  // namespace

bool FindBoardLogs(QuietPlatform& platform, std::optional<int> only_node, BoardLogs& board,
                   std::string& error) {
  const std::string home_dir = BoardHomeDir(platform).HomeDir;
  board.home = home_dir.empty() ? platform.Names().Map().WorkingDir() + "/" : home_dir;

  std::string cfg;
  if (!ReadNodeConfigFile(platform, home_dir, board.home, cfg, error)) return false;
  const int nodes = NodeConfigRecord::NodeCount(static_cast<int64_t>(cfg.size()));
  if (only_node && (*only_node < 1 || *only_node > nodes)) {
    error = "node " + std::to_string(*only_node) + ": Kestrel.cfg holds nodes 1 to " +
            std::to_string(nodes);
    return false;
  }

  std::map<std::string, size_t> by_host_path;  // each log once
  for (int node = only_node.value_or(1); node <= only_node.value_or(nodes); ++node) {
    const std::string said = "node " + std::to_string(node) + ": ";
    const auto record = NodeConfigRecord::Parse(std::string_view(cfg).substr(
        NodeConfigRecord::kSize * static_cast<size_t>(node - 1), NodeConfigRecord::kSize));
    const std::string dir = Trim(record.PcboardDir);
    if (dir.empty()) {
      board.problems.push_back(said + "its record in Kestrel.cfg names no PCBoard directory");
      continue;
    }
    const std::string dat = PcboardFilePath(dir, "pcboard.dat");
    if (std::string fault = NotAFile(platform.Names(), dat); !fault.empty()) {
      board.problems.push_back(said + "PCBOARD.DAT " + ShownPath(platform.Names(), dat));
      board.problems.back() += " " + fault;
      continue;
    }
    // A file another process holds is never said as missing or short.
    const auto locked_dat = [&] {
      std::string locked = LockedFault(platform.Names(), dat);
      if (!locked.empty()) {
        board.problems.push_back(said + "PCBOARD.DAT " + ShownPath(platform.Names(), dat));
        board.problems.back() += " " + locked;
      }
      return !locked.empty();
    };
    if (!FileExists(platform, dat)) {
      if (locked_dat()) continue;
      HostNames::Resolution r = platform.Names().Resolve(dir);
      board.problems.push_back(
          said + (r.failure == 0 && !IsHostDirectory(r.host_path)
                      ? "PCBoard directory " + ShownPath(platform.Names(), dir) + " does not exist"
                      : "PCBOARD.DAT " + WhyMissing(platform, dat)));
      continue;
    }
    PcboardDat said_dat;
    const int lines =
        ReadPcboardDatLines(platform, dat, pcboard_dat::kCallerLogSuffixLine, said_dat);
    if (lines < pcboard_dat::kCallerLogSuffixLine) {
      if (locked_dat()) continue;
      board.problems.push_back(said + "PCBOARD.DAT " + ShownPath(platform.Names(), dat) + " has " +
                               std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                               "; the caller log is on lines " +
                               std::to_string(pcboard_dat::kCallerLogPathLine) + " and " +
                               std::to_string(pcboard_dat::kCallerLogSuffixLine));
      continue;
    }
    const std::string log = said_dat.CallerLog();
    HostNames::Resolution host = platform.Names().Resolve(log);
    if (std::string fault = log.empty() ? "" : NotAFile(platform.Names(), log); !fault.empty()) {
      board.problems.push_back(said + "caller log " + ShownPath(platform.Names(), log));
      board.problems.back() += " " + fault;
      continue;
    }
    if (std::string locked =
            log.empty() || FileExists(platform, log) ? "" : LockedFault(platform.Names(), log);
        !locked.empty()) {
      board.problems.push_back(said + "caller log " + ShownPath(platform.Names(), log));
      board.problems.back() += " " + locked;
      continue;
    }
    if (log.empty() || host.failure != 0 || !FileExists(platform, log)) {
      board.problems.push_back(
          said + "caller log " +
          (log.empty() ? "(line 30 of PCBOARD.DAT is empty)" : WhyMissing(platform, log)));
      continue;
    }
    if (auto seen = by_host_path.find(host.host_path); seen != by_host_path.end()) {
      board.logs[seen->second].sharing.push_back(node);
      continue;
    }
    NodeLog entry;
    entry.node = node;
    entry.path = log;
    const std::string& users = said_dat.UsersPath;
    std::optional<std::string> sysop;
    if (FileExists(platform, users)) sysop = ReadBytesAt(platform, users, 1, UserRecord::kSize);
    if (sysop && !sysop->empty()) {
      entry.sysop = Trim(UserRecord::Parse(*sysop).UserName);
    } else {
      std::string fault = NotAFile(platform.Names(), users);
      if (fault.empty()) fault = LockedFault(platform.Names(), users);
      board.notes.push_back(said + "USERS file " + ShownPath(platform.Names(), users) +
                            (fault.empty() ? " cannot be read" : " " + fault) +
                            ": the sysop's calls are not told apart");
    }
    by_host_path[host.host_path] = board.logs.size();
    board.logs.push_back(entry);
  }
  for (const NodeLog& l : board.logs) {
    if (l.sharing.empty()) continue;
    std::string nodes_text;
    for (int n : l.sharing) nodes_text += ", " + std::to_string(n);
    board.notes.push_back("nodes " + std::to_string(l.node) + nodes_text +
                          " share the caller log " + l.path + ": its calls are shown under node " +
                          std::to_string(l.node));
  }
  return true;
}

}  // namespace nodlog::kestrel
