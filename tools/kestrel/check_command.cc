// kestrel check: the program's own resolution of a board, line by line.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/error_log.h"
#include "frame/message_numbers.h"
#include "frame/message_record.h"
#include "frame/node_config_record.h"
#include "frame/options.h"
#include "frame/program.h"
#include "kestrel/commands.h"
#include "kestrel/cp437.h"
#include "kestrel/host_access.h"
#include "kestrel/package_config.h"
#include "kestrel/quiet_platform.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "support/files.h"
#include "support/strings.h"
#include "wholog/bulletin.h"
#include "wholog/hidden_names.h"
#include "wholog/pcboard_files.h"
#include "wholog/pcboard_records.h"
#include "wholog/who_record.h"

namespace nodlog::kestrel {
namespace {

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
        prog_(platform_),
        report_(report) {}

  void Run(std::optional<int> only_node);

 private:
  // "C:\X (/host/x)"; nullopt after a FAIL line when the path has no host path.
  std::optional<std::string> Host(const std::string& dos, const std::string& what);
  std::string Shown(const std::string& dos, const std::string& host) const {
    return dos == host ? dos : dos + " (" + host + ")";
  }
  // Length of an existing file, opened read-only; nullopt when it cannot be opened.
  std::optional<int64_t> Length(const std::string& dos);
  std::string ReadBytes(const std::string& dos, int64_t position, size_t n);
  // When another process holds the file locked, says so (a warning) and returns true.
  bool ReportedLocked(const std::string& what, const std::string& dos, const std::string& host);
  // Says whether the place can be written; a FAIL when `needed`, else a warning.
  void Writable(const std::string& dos, const std::string& host, const std::string& what,
                const std::string& because, bool needed);

  void HomeDirectory();
  void Drives();
  void HiddenCallers();
  bool PackageFiles();
  void Node(int node);
  void Messages(const std::string& dos);

  const std::vector<std::string>& environment_;
  std::string working_dir_;
  QuietPlatform platform_;
  Program prog_;
  Report& report_;
  bool options_usable_ = false;
  int node_count_ = 0;
};

std::optional<std::string> BoardCheck::Host(const std::string& dos, const std::string& what) {
  PathMap::Resolution r = platform_.Map().Resolve(dos);
  if (r.failure == 0) return r.host_path;
  if (r.failure == 76 && dos.size() >= 2 && dos[1] == ':') {
    char drive = AsciiUpper(dos[0]);
    report_.Fail(what + " " + dos + ": drive " + drive + ": is not mapped (no KESTREL_DRIVE_" +
                 drive + "), so nodlog finds nothing there");
  } else {
    report_.Fail(what + " " + dos + ": not a usable path (failure " + std::to_string(r.failure) +
                 ")");
  }
  return std::nullopt;
}

std::optional<int64_t> BoardCheck::Length(const std::string& dos) {
  try {
    return platform_.Open(dos, FileMode::kBinary, FileAccess::kRead)->Length();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::string BoardCheck::ReadBytes(const std::string& dos, int64_t position, size_t n) {
  try {
    return platform_.Open(dos, FileMode::kBinary, FileAccess::kRead)->Get(position, n);
  } catch (const Failure&) {
    return "";
  }
}

bool BoardCheck::ReportedLocked(const std::string& what, const std::string& dos,
                                const std::string& host) {
  const std::string lock = HeldLock(host);
  if (lock.empty()) return false;
  report_.Warn(what + " " + Shown(dos, host) + " is locked by another process (" + lock +
               "): nodlog retries (failure 70) until it is free");
  return true;
}

void BoardCheck::Writable(const std::string& dos, const std::string& host, const std::string& what,
                          const std::string& because, bool needed) {
  WriteAccess a = ProbeWrite(host);
  std::string where = Shown(dos, host);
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
  FindHomeDir(prog_);
  // The same search without the PATH tells whether KESTREL named the directory.
  std::vector<std::string> without_path;
  for (const auto& e : environment_) {
    if (UpperCase(e.substr(0, 5)) != "PATH=") without_path.push_back(e);
  }
  QuietPlatform kestrel_only(without_path, working_dir_);
  Program kestrel_prog(kestrel_only);
  FindHomeDir(kestrel_prog);

  for (const auto& e : environment_) {
    if (UpperCase(e.substr(0, 8)) == "KESTREL=") report_.Info(e);
  }
  if (prog_.HomeDir.empty()) {
    report_.Warn(
        "no KESTREL directory and no PATH entry holding Kestrel.exe and Kestrel.dat: the "
        "package files are looked for in the current directory " +
        working_dir_);
  } else if (kestrel_prog.HomeDir == prog_.HomeDir) {
    report_.Ok("KESTREL names the home directory " + prog_.HomeDir);
  } else {
    report_.Ok("the PATH entry " + prog_.HomeDir +
               " holds Kestrel.exe and Kestrel.dat: it is the home directory");
  }
  if (prog_.NoShareCheck) report_.Info("KESTREL holds NS: file sharing is not required");
}

void BoardCheck::Drives() {
  report_.Heading("Drives");
  bool any = false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::optional<std::string> root = platform_.Map().DriveRoot(d);
    if (!root) continue;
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
  const std::optional<char> current = platform_.Map().CurrentDrive();
  if (current && platform_.Map().WorkingDirOnDrive()) {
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

void BoardCheck::Messages(const std::string& dos) {
  std::optional<int64_t> length = Length(dos);
  std::vector<int> missing;
  for (int n : message::kShown) {
    std::string text = ReadBytes(dos, static_cast<int64_t>(MessageOffset(n)) + 1, 70);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) missing.push_back(n);
  }
  if (missing.empty()) {
    report_.Ok("Kestrel.dat: " + std::to_string(length.value_or(0)) +
               " bytes, every message the windows show is there");
  } else {
    std::string list;
    for (int n : missing) list += (list.empty() ? "" : ", ") + std::to_string(n);
    report_.Warn("Kestrel.dat: messages " + list + " are empty: their windows show no text");
  }
}

bool BoardCheck::PackageFiles() {
  const std::string& home = prog_.HomeDir;
  report_.Heading("Package files in " + (home.empty() ? working_dir_ : home));
  bool ok = true;

  const std::string opt = home + "Kestrel.opt";
  if (auto host = Host(opt, "Kestrel.opt")) {
    if (ReportedLocked("Kestrel.opt", opt, *host)) {
    } else if (!FileExists(platform_, opt)) {
      report_.Fail("Kestrel.opt " + Shown(opt, *host) +
                   " not found: nodlog ends with \"NOT configured\"");
      ok = false;
    } else {
      int64_t length = Length(opt).value_or(0);
      std::string bytes = ReadBytes(opt, 1, OptionsRecord::kSize);
      bytes.resize(OptionsRecord::kSize, '\0');
      OptionsRecord options = OptionsRecord::Parse(bytes);
      if (!OptionsFileLoadable(length)) {
        report_.Fail("Kestrel.opt " + Shown(opt, *host) + ": " + std::to_string(length) +
                     " bytes, less than one " + std::to_string(OptionsRecord::kSize) +
                     "-byte record: nodlog ends with \"NOT configured\"");
        ok = false;
      } else if (!OptionsFileConfigured(length, options.Version)) {
        report_.Fail("Kestrel.opt " + Shown(opt, *host) + ": " + std::to_string(length) +
                     " bytes, version \"" + Cp437ToText(options.Version) + "\"; it must be " +
                     std::to_string(OptionsRecord::kSize) + " bytes of version \"" +
                     std::string(OptionsRecord::kCurrentVersion) +
                     "\": nodlog stops with \"KestrelKit Not Configured!\"");
        ok = false;
        options_usable_ = true;
      } else {
        report_.Ok("Kestrel.opt " + Shown(opt, *host) + ": " + std::to_string(length) +
                   " bytes, version \"" + std::string(OptionsRecord::kCurrentVersion) + "\"");
        options_usable_ = true;
      }
      if (options_usable_) {
        prog_.Options = options;
        bool sound = (options.OptionFlags1 & OptionsRecord::kSoundFlag) != 0;
        report_.Info(std::string("sound ") + (sound ? "on" : "off") + ", beep frequency " +
                     std::to_string(options.BeepFrequency) + ", bulletin line limit " +
                     std::to_string(options.BulletinMaxLines) + ", bulletin directory \"" +
                     Trim(options.BulletinDir) + "\"");
      }
      Writable(opt, *host, "Kestrel.opt", "the start-up opens it for reading and writing", true);
    }
  } else {
    ok = false;
  }

  const std::string cfg = home + "Kestrel.cfg";
  if (auto host = Host(cfg, "Kestrel.cfg")) {
    if (ReportedLocked("Kestrel.cfg", cfg, *host)) {
    } else if (!FileExists(platform_, cfg)) {
      report_.Fail("Kestrel.cfg " + Shown(cfg, *host) +
                   " not found: nodlog creates it empty and ends with \"NOT configured\"");
      ok = false;
    } else {
      int64_t length = Length(cfg).value_or(0);
      node_count_ = NodeConfigRecord::NodeCount(length);
      if (!NodeConfigHasRecord(length)) {
        report_.Fail("Kestrel.cfg " + Shown(cfg, *host) + ": " + std::to_string(length) +
                     " bytes, not one whole node record: nodlog ends with \"NOT configured\"");
        ok = false;
      } else {
        report_.Ok("Kestrel.cfg " + Shown(cfg, *host) + ": " + std::to_string(node_count_) +
                   (node_count_ == 1 ? " node" : " nodes"));
        if (length % static_cast<int64_t>(NodeConfigRecord::kSize) != 0) {
          report_.Warn("Kestrel.cfg: the bytes after the last whole record are not read");
        }
      }
    }
  } else {
    ok = false;
  }

  const std::string dat = home + "Kestrel.dat";
  if (auto host = Host(dat, "Kestrel.dat")) {
    if (ReportedLocked("Kestrel.dat", dat, *host)) {
    } else if (!FileExists(platform_, dat)) {
      report_.Fail("Kestrel.dat " + Shown(dat, *host) +
                   " not found: nodlog ends with \"KestrelKit Text File Not Found!\"");
      ok = false;
    } else {
      Messages(dat);
      Writable(dat, *host, "Kestrel.dat", "nodlog opens it for reading and writing", true);
    }
  } else {
    ok = false;
  }

  const std::string who = home + "Who.dat";
  if (auto host = Host(who, "Who.dat")) {
    Writable(who, *host, "Who.dat", "every run reads and writes its node's record", true);
    if (ProbeWrite(*host).exists) {
      int64_t length = Length(who).value_or(0);
      if (length % static_cast<int64_t>(WhoRecord::kSize) != 0) {
        report_.Warn("Who.dat: " + std::to_string(length) + " bytes, not whole " +
                     std::to_string(WhoRecord::kSize) + "-byte records");
      }
    }
  }
  return ok;
}

void BoardCheck::Node(int node) {
  report_.Heading("Node " + std::to_string(node));
  if (node < 1 || node > node_count_) {
    report_.Fail("Kestrel.cfg holds nodes 1 to " + std::to_string(node_count_) + ": \"nodlog " +
                 std::to_string(node) + ":ON\" shows the syntax window");
    return;
  }
  const std::string cfg = prog_.HomeDir + "Kestrel.cfg";
  std::string bytes = ReadBytes(cfg, static_cast<int64_t>(NodeConfigRecord::kSize) * (node - 1) + 1,
                                NodeConfigRecord::kSize);
  bytes.resize(NodeConfigRecord::kSize, ' ');
  prog_.NodeConfig = NodeConfigRecord::Parse(bytes);
  const std::string dir = DosPathFromFile(Trim(prog_.NodeConfig.PcboardDir));

  bool dir_ok = false;
  if (dir.empty()) {
    report_.Fail("the node's record in Kestrel.cfg names no PCBoard directory");
  } else if (auto host = Host(dir, "PCBoard directory")) {
    if (IsHostDirectory(*host)) {
      report_.Ok("PCBoard directory " + Shown(dir, *host));
      dir_ok = true;
    } else {
      report_.Fail("PCBoard directory " + Shown(dir, *host) + " does not exist");
    }
  }

  if (dir_ok) {
    const std::string dat = PcboardFilePath(dir, "pcboard.dat");
    auto host = Host(dat, "PCBOARD.DAT");
    if (host && ReportedLocked("PCBOARD.DAT", dat, *host)) {
    } else if (host && !FileExists(platform_, dat)) {
      report_.Fail("PCBOARD.DAT " + Shown(dat, *host) + " not found: nodlog ends, status 5");
    } else if (host) {
      std::vector<std::string> lines;
      try {
        auto in = platform_.Open(dat, FileMode::kInput, FileAccess::kRead);
        while (!in->AtEnd() && static_cast<int>(lines.size()) < pcboard_dat::kLinesRead) {
          lines.push_back(in->ReadLine());
        }
      } catch (const Failure&) {
      }
      if (static_cast<int>(lines.size()) < pcboard_dat::kLinesRead) {
        report_.Fail("PCBOARD.DAT " + Shown(dat, *host) + ": " + std::to_string(lines.size()) +
                     " lines; nodlog reads " + std::to_string(pcboard_dat::kLinesRead));
      } else {
        report_.Ok("PCBOARD.DAT " + Shown(dat, *host));
        PcboardDat read;
        for (size_t i = 0; i < lines.size(); ++i) read.TakeLine(static_cast<int>(i) + 1, lines[i]);
        const std::string& users = read.UsersPath;
        const std::string& log_path = read.CallerLogPath;
        const std::string& suffix = read.CallerLogSuffix;
        if (auto uh = Host(users, "USERS file (line 29)")) {
          if (ReportedLocked("USERS file (line 29)", users, *uh)) {
          } else if (FileExists(platform_, users)) {
            report_.Ok("USERS file (line 29) " + Shown(users, *uh));
            Writable(users, *uh, "USERS file",
                     "a log-on opens it for reading and writing, though it only reads", true);
          } else {
            report_.Fail("USERS file (line 29) " + Shown(users, *uh) +
                         " not found: a log-on ends, status 5");
          }
        }
        const std::string log = read.CallerLog();
        std::string named = "caller log (line 30";
        named += log == log_path ? ")" : ", with \"" + suffix + "\" of line 91)";
        if (auto lh = Host(log, named)) {
          if (ReportedLocked(named, log, *lh)) {
          } else if (!FileExists(platform_, log)) {
            report_.Fail(named + " " + Shown(log, *lh) + " not found: a log-off fails");
          } else {
            int64_t records =
                Length(log).value_or(0) / static_cast<int64_t>(caller_log::kRecordSize);
            if (records < 2) {
              report_.Warn(named + " " + Shown(log, *lh) + ": " + std::to_string(records) +
                           " records; a log-off reads the last two (PCBoard writes the "
                           "log-on's first)");
            } else {
              report_.Ok(named + " " + Shown(log, *lh) + ": " + std::to_string(records) +
                         " records");
            }
          }
        }
      }
    }
    const std::string sys = PcboardFilePath(dir, "pcboard.sys");
    if (auto sh = Host(sys, "PCBOARD.SYS")) {
      if (ReportedLocked("PCBOARD.SYS", sys, *sh)) {
      } else if (FileExists(platform_, sys)) {
        report_.Ok("PCBOARD.SYS " + Shown(sys, *sh));
      } else {
        report_.Fail("PCBOARD.SYS " + Shown(sys, *sh) + " not found: nodlog ends, status 5");
      }
    }
  }

  if (options_usable_) {
    const std::string blt = BulletinPath(prog_.Options.BulletinDir, node);
    if (auto bh = Host(blt, "bulletin")) {
      Writable(blt, *bh, "bulletin", "every run appends to it", true);
    }
  }

  const std::string err = ErrorLogPath(prog_);
  if (auto eh = Host(err, "error log KESTREL.ERR")) {
    Writable(err, *eh, "error log", "a failure could not be logged", false);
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
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  report_.Info(list + " (" + source + "): their runs end at once and nothing is written");
}

void BoardCheck::Run(std::optional<int> only_node) {
  HomeDirectory();
  Drives();
  HiddenCallers();
  PackageFiles();
  if (node_count_ == 0) return;
  if (only_node) {
    Node(*only_node);
  } else {
    for (int n = 1; n <= node_count_; ++n) Node(n);
  }
}

}  // namespace

int RunCheck(std::optional<int> node, const std::vector<std::string>& environment,
             const std::string& working_dir, std::ostream& out) {
  Report report(out);
  BoardCheck(environment, working_dir, report).Run(node);
  out << "\n";
  if (report.failures() == 0) {
    out << "ok: a run of nodlog would succeed\n";
    return 0;
  }
  out << "FAIL: " << report.failures() << (report.failures() == 1 ? " fault" : " faults")
      << ": a run of nodlog would not succeed\n";
  return 1;
}

void AddCheckCommand(CLI::App& app, Invocation& inv) {
  auto node = std::make_shared<int>(0);
  auto* check = app.add_subcommand("check", "follow nodlog's resolution of the board");
  auto* node_opt =
      check->add_option("NODE", *node, "check this node only")->check(CLI::Range(1, kMaxNodes));
  check->callback([node, node_opt, &inv] {
    std::optional<int> only;
    if (node_opt->count() > 0) only = *node;
    inv.status = RunCheck(only, inv.environment, inv.WorkingDir(), inv.out);
  });
}

}  // namespace nodlog::kestrel
