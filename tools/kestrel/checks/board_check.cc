/*
 * Works out what a run of nodlog would meet with the given environment and working directory, and
 * writes each finding as a report line. Run fixes the order: the home directory is found first
 * because later checks build their file paths from it, and the nodes come last because they depend
 * on the node count. The path helpers are layered: Host resolves a DOS path, Reachable adds the
 * file and lock tests, Present adds existence. Each writes its own FAIL line before returning
 * nothing, so a caller just stops.
 */
#include "kestrel/checks/board_check.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/reading/cp437.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/reading/quiet_platform.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "records/bulletin_format.h"
#include "records/hidden_names.h"
#include "records/message_record.h"
#include "records/node_config_record.h"
#include "records/pcboard_records.h"
#include "records/who_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {

std::optional<std::string> BoardCheck::Host(const std::string& dos, const std::string& what) {
  HostNames::Resolution r = platform_.Names().Resolve(dos);
  if (r.failure == 0) return r.host_path;
  report_.Fail(what + " " + dos + ": " + PathFault(dos, r.failure));
  return std::nullopt;
}

bool BoardCheck::ReportedLocked(const std::string& what, const std::string& dos,
                                const std::string& host) {
  const std::string lock = HeldLock(host);
  if (lock.empty()) return false;
  // nodlog waits for it as long as its trap retries, then ends with failure 70.
  report_.Fail(what + " " + ShownPath(dos, host) + " is locked by another process (" + lock +
               "): nodlog retries (failure 70) and ends if it stays so");
  return true;
}

// A file that does not exist is no fault here. PcboardSysFile and CallerLogFile rely on that: they
// test existence themselves, since before a node's first log-on an absent file is normal.
std::optional<std::string> BoardCheck::Reachable(const std::string& what, const std::string& dos) {
  std::optional<std::string> host = Host(dos, what);
  if (!host) return std::nullopt;
  if (std::string fault = NotAFile(*host); !fault.empty()) {
    report_.Fail(what + " " + ShownPath(dos, *host) + " " + fault +
                 ": nodlog ends with failure 75 (path/file access error)");
    return std::nullopt;
  }
  if (ReportedLocked(what, dos, *host)) return std::nullopt;
  return host;
}

std::optional<std::string> BoardCheck::Present(const std::string& what, const std::string& dos,
                                               const std::string& missing) {
  // An empty result has already been reported, so a second FAIL here would count one fault twice.
  std::optional<std::string> host = Reachable(what, dos);
  if (!host) return std::nullopt;
  if (!FileExists(platform_, dos)) {
    report_.Fail(what + " " + ShownPath(dos, *host) + " not found: " + missing);
    return std::nullopt;
  }
  return host;
}

void BoardCheck::Writable(const std::string& dos, const std::string& host, const std::string& what,
                          const std::string& because, bool needed) {
  WriteAccess a = ProbeWrite(host);
  std::string where = ShownPath(dos, host);
  if (a.writable) {
    report_.Ok(what + " " + where + (a.exists ? " can be written" : " can be created"));
  } else if (needed) {
    report_.Fail(what + " " + where + " cannot be written: " + a.why + "; " + because);
  } else {
    report_.Warn(what + " " + where + " cannot be written: " + a.why + "; " + because);
  }
}

void BoardCheck::HomeDirectory() {
  report_.Heading("Home directory");
  // The node checks put home_.HomeDir directly in front of package file names, so it must be set
  // before any of them runs.
  home_ = BoardHomeDir(platform_);
  // The same search without the PATH tells whether KESTREL named the directory.
  std::vector<std::string> without_path;
  for (const auto& e : environment_) {
    // The five characters include the equals sign and case is ignored: "Path=C:\X" is dropped,
    // while "PATHEXT=.EXE" gives "PATHE" and stays.
    if (UpperCase(e.substr(0, 5)) != "PATH=") without_path.push_back(e);
  }
  QuietPlatform kestrel_only(without_path, working_dir_);
  const HomeDirSearch from_kestrel = BoardHomeDir(kestrel_only);

  for (const auto& e : environment_) {
    if (UpperCase(e.substr(0, 8)) == "KESTREL=") report_.Info(e);
  }
  // The empty case must come first: with nothing found, both searches hold an empty name, and the
  // comparison below would report that KESTREL names it.
  if (home_.HomeDir.empty()) {
    report_.Warn(
        "no KESTREL directory and no PATH entry holding Kestrel.exe and Kestrel.dat: the "
        "package files are looked for in the current directory " +
        working_dir_);
  } else if (from_kestrel.HomeDir == home_.HomeDir) {
    report_.Ok("KESTREL names the home directory " + home_.HomeDir);
  } else {
    report_.Ok("the PATH entry " + home_.HomeDir +
               " holds Kestrel.exe and Kestrel.dat: it is the home directory");
  }
  if (home_.NoShareCheck) report_.Info("KESTREL holds NS: file sharing is not required");
}

void BoardCheck::Drives() {
  report_.Heading("Drives");
  bool any = false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::optional<std::string> root = platform_.Names().Map().DriveRoot(d);
    if (!root) continue;
    // Set before the directory test, so a drive mapped to a bad place gets its own warning and not
    // the one for no drives at all.
    any = true;
    std::string line = std::string(1, d) + ": is " + *root;
    if (IsHostDirectory(*root)) {
      report_.Ok(line);
    } else {
      report_.Warn(line + ", which is not a directory");
    }
  }
  if (!any) {
    report_.Warn(
        "no drive is mapped (KESTREL_DRIVE_C=/dir ...): paths with a drive letter "
        "name nothing");
  }
  const std::optional<char> current = platform_.Names().Map().CurrentDrive();
  // A current drive can exist without the working directory being on it, so both are asked; the
  // second branch covers that case.
  if (current && platform_.Names().Map().WorkingDirOnDrive()) {
    report_.Info("the working directory is on drive " + std::string(1, *current) +
                 ": (paths such as \\KESTREL.ERR are on it)");
  } else if (current) {
    report_.Info(
        "the working directory is on no mapped drive: paths such as \\KESTREL.ERR "
        "are at the root of drive " +
        std::string(1, *current) + ":");
  } else {
    report_.Warn(
        "the working directory is on no mapped drive and no drive is mapped: paths such as "
        "\\KESTREL.ERR name nothing (failure 76)");
  }
}

// The excluded names a run applies, as nodlog takes them from the environment.
void BoardCheck::HiddenCallers() {
  report_.Heading("Hidden callers");
  const std::vector<std::string> names = ExcludedNames(environment_);
  const std::string source = HiddenNamesSetting(environment_)
                                 ? std::string(kHiddenNamesVariable)
                                 : "built in; " + std::string(kHiddenNamesVariable) + " unset";
  if (names.empty()) {
    report_.Info("nobody (" + source + "): every caller is listed");
    return;
  }
  std::string list;
  // The separator goes in only once the list has text: names A and B give "A", "B" with the quotes
  // included.
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  report_.Info(list + " (" + source + "): their runs end at once and nothing is written");
}

void BoardCheck::Run(std::optional<int> only_node) {
  HomeDirectory();
  Drives();
  HiddenCallers();
  PackageFiles();
  // With a count of 0, Node would reject any number with a message about nodes 1 to 0.
  if (node_count_ == 0) return;
  if (only_node) {
    // The number is passed on unchecked because Node tests the range itself: 7 on a board of 4
    // nodes gives one FAIL line.
    Node(*only_node);
  } else {
    // Nodes count from 1, as PcboardDirectory expects when it takes node - 1 records as the offset
    // into Kestrel.cfg.
    for (int n = 1; n <= node_count_; ++n) Node(n);
  }
}

}  // namespace nodlog::kestrel
