#ifndef NODLOG_TOOLS_KESTREL_CHECKS_BOARD_CHECK_H_
#define NODLOG_TOOLS_KESTREL_CHECKS_BOARD_CHECK_H_

// kestrel check: the program's own resolution of a board, line by line.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/reading/board_files.h"
#include "kestrel/reading/quiet_platform.h"
#include "platform/cp437.h"
#include "records/home_dir.h"
#include "records/options_record.h"

namespace nodlog::kestrel {

// The lines of the check, each marked ("  FAIL  " and the text); counts the faults.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}

  void Heading(const std::string& s) { out_ << "\n" << s << "\n"; }
  void Ok(const std::string& s) { Line("ok  ", s); }
  void Fail(const std::string& s) {
    Line("FAIL", s);
    ++failures_;
  }
  void Warn(const std::string& s) { Line("warn", s); }
  void Info(const std::string& s) { Line("    ", s); }
  int failures() const { return failures_; }

 private:
  void Line(const char* mark, const std::string& s) {
    out_ << "  " << mark << "  " << Cp437StringToUtf8(s) << "\n";
  }
  std::ostream& out_;
  int failures_ = 0;
};

class BoardCheck {
 public:
  BoardCheck(const std::vector<std::string>& environment, const std::string& working_dir,
             Report& report)
      : environment_(environment),
        working_dir_(working_dir),
        platform_(environment, working_dir),
        report_(report) {}

  void Run(std::optional<int> only_node);

 private:
  // "C:\X (/host/x)"; nullopt after a FAIL line when the path has no host path.
  std::optional<std::string> Host(const std::string& dos, const std::string& what);
  // Length of an existing file; nullopt when it cannot be opened.
  std::optional<int64_t> Length(const std::string& dos) { return FileLength(platform_, dos); }
  // Up to `n` bytes at `position`; none when the file cannot be read, which the check
  // reports as short.
  std::string ReadBytes(const std::string& dos, int64_t position, size_t n) {
    return ReadBytesAt(platform_, dos, position, n).value_or("");
  }
  // When another process holds the file locked, says so (a FAIL: nodlog cannot read it now)
  // and returns true.
  bool ReportedLocked(const std::string& what, const std::string& dos, const std::string& host);
  // Says whether the place can be written; a FAIL when `needed`, else a warning.
  void Writable(const std::string& dos, const std::string& host, const std::string& what,
                const std::string& because, bool needed);

  // The host path of a file the checks can look at: resolved and not held locked by another
  // process. Otherwise the report says why and there is nothing.
  std::optional<std::string> Reachable(const std::string& what, const std::string& dos);
  // The same for a file that must be there: a FAIL "`what` ... not found: `missing`" when it
  // is not.
  std::optional<std::string> Present(const std::string& what, const std::string& dos,
                                     const std::string& missing);

  void HomeDirectory();
  void Drives();
  void HiddenCallers();

  // The package files, one check each, driven by a table (package_checks.cc).
  void PackageFiles();
  void OptionsFile(const std::string& dos);
  void NodeConfigFile(const std::string& dos);
  void MessageFile(const std::string& dos);
  void WhoFile(const std::string& dos);

  // A node's files, one check each, driven by a table (node_checks.cc); each runs when what
  // it needs has been found.
  struct NodeFiles;
  void Node(int node);
  void PcboardDirectory(NodeFiles& n);
  void PcboardDatFile(NodeFiles& n);
  void UsersFile(NodeFiles& n);
  void CallerLogFile(NodeFiles& n);
  // Says how many detail lines of the caller log `dos` are of no known form, and the first.
  void DetailLines(const std::string& dos);
  void PcboardSysFile(NodeFiles& n);
  void NodeState(NodeFiles& n);
  // The day of the log-on of the call that Who.dat holds for the node, when that is the
  // caller PCBOARD.SYS names and an earlier day than today (a stale call); else nothing.
  std::optional<std::string> StaleSince(const NodeFiles& n);
  void BulletinFile(NodeFiles& n);
  void ErrorLogFile(NodeFiles& n);

  const std::vector<std::string>& environment_;
  std::string working_dir_;
  QuietPlatform platform_;
  Report& report_;
  HomeDirSearch home_;  // as nodlog finds it (HomeDirectory)
  bool options_usable_ = false;
  OptionsRecord options_;  // what Kestrel.opt says, when options_usable_
  int node_count_ = 0;
};

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_CHECKS_BOARD_CHECK_H_
