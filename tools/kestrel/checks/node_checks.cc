// kestrel check: the files of one node, one check each, driven by one table.
#include <string>
#include <vector>

#include "kestrel/checks/board_check.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/caller_log_record.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/node_status.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/reading/pcboard_dat_lines.h"
#include "platform/cp437.h"
#include "records/bulletin_format.h"
#include "records/node_config_record.h"
#include "records/package_names.h"
#include "records/pcboard_records.h"
#include "records/who_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {

// What the checks of a node find for the checks after them.
struct BoardCheck::NodeFiles {
  // What PCBOARD.SYS says of the node: PCBoard writes it at each log-on and leaves it at rest
  // (its name blank) once a call is over; before the node's first call there is none.
  enum class Sys { kUnknown, kNone, kAtRest, kCaller };

  int node = 0;
  NodeConfigRecord config;        // the node's record of Kestrel.cfg
  std::string dir;                // the PCBoard directory, once it exists
  std::optional<PcboardDat> dat;  // what PCBOARD.DAT says, once read
  std::optional<int64_t> users;   // the USERS file's length, once found
  Sys sys_state = Sys::kUnknown;
  PcboardSys sys;           // the caller on line, when kCaller
  bool call_ended = false;  // the caller log's last call is closed by its rule
};

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "1 record", "2 records".
std::string Records(int64_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

}  // namespace

void BoardCheck::Node(int node) {
  report_.Heading("Node " + std::to_string(node));
  if (node < 1 || node > node_count_) {
    report_.Fail("Kestrel.cfg holds nodes 1 to " + std::to_string(node_count_) + ": \"nodlog " +
                 std::to_string(node) + ":ON\" shows the syntax window");
    return;
  }
  // Each check runs when what it needs has been found by those before it.
  enum class Needs { kNothing, kDirectory, kPcboardDat };
  struct NodeCheck {
    Needs needs;
    void (BoardCheck::*check)(NodeFiles& n);
  };
  static constexpr NodeCheck kNodeChecks[] = {
      {Needs::kNothing, &BoardCheck::PcboardDirectory},
      {Needs::kDirectory, &BoardCheck::PcboardDatFile},
      {Needs::kPcboardDat, &BoardCheck::UsersFile},
      {Needs::kDirectory, &BoardCheck::PcboardSysFile},
      {Needs::kPcboardDat, &BoardCheck::CallerLogFile},
      {Needs::kNothing, &BoardCheck::BulletinFile},
      {Needs::kNothing, &BoardCheck::ErrorLogFile},
      {Needs::kDirectory, &BoardCheck::NodeState},
  };
  NodeFiles n;
  n.node = node;
  for (const NodeCheck& c : kNodeChecks) {
    const bool found = c.needs == Needs::kNothing ||
                       (c.needs == Needs::kDirectory && !n.dir.empty()) ||
                       (c.needs == Needs::kPcboardDat && n.dat.has_value());
    if (found) (this->*c.check)(n);
  }
}

void BoardCheck::PcboardDirectory(NodeFiles& n) {
  const std::string cfg = home_.HomeDir + package_file::kNodeConfig;
  std::string bytes =
      ReadBytes(cfg, static_cast<int64_t>(NodeConfigRecord::kSize) * (n.node - 1) + 1,
                NodeConfigRecord::kSize);
  bytes.resize(NodeConfigRecord::kSize, ' ');
  n.config = NodeConfigRecord::Parse(bytes);
  const std::string dir = DosPathFromFile(Trim(n.config.PcboardDir));
  if (dir.empty()) {
    report_.Fail("the node's record in Kestrel.cfg names no PCBoard directory");
    return;
  }
  if (IsSeparator(dir.back())) {
    report_.Warn("PCBoard directory " + dir + " ends in a backslash: nodlog names " +
                 PcboardFilePath(dir, "pcboard.dat") +
                 ", with two backslashes, which DOS refuses (this host takes it)");
  }
  if (!(dir.size() >= 2 && dir[1] == ':') && !IsSeparator(dir.front())) {
    report_.Warn("PCBoard directory " + dir +
                 " is relative: nodlog finds it from the directory PCBoard runs it in");
  }
  auto host = Host(dir, "PCBoard directory");
  if (!host) return;
  if (!IsHostDirectory(*host)) {
    // A host path written where nodlog reads a DOS path (as kestrel init once wrote it).
    const std::string raw = Trim(n.config.PcboardDir);
    const std::optional<std::string> dos = raw.empty() || raw.front() != '/'
                                               ? std::nullopt
                                               : DosPathOfHost(platform_.Names().Map(), raw);
    report_.Fail("PCBoard directory " + ShownPath(dir, *host) + " does not exist" +
                 (dos ? "; Kestrel.cfg holds the host path " + raw +
                            ", where nodlog reads a DOS path: that place is " + *dos
                      : ""));
    return;
  }
  report_.Ok("PCBoard directory " + ShownPath(dir, *host));
  n.dir = dir;
}

void BoardCheck::PcboardDatFile(NodeFiles& n) {
  const std::string dos = PcboardFilePath(n.dir, "pcboard.dat");
  const auto host = Present("PCBOARD.DAT", dos, "nodlog ends, status 5");
  if (!host) return;
  PcboardDat dat;
  const int lines = ReadPcboardDatLines(platform_, dos, pcboard_dat::kLinesRead, dat);
  if (lines < pcboard_dat::kLinesRead) {
    report_.Fail("PCBOARD.DAT " + ShownPath(dos, *host) + ": " + std::to_string(lines) +
                 (lines == 1 ? " line" : " lines") + "; nodlog reads " +
                 std::to_string(pcboard_dat::kLinesRead));
    return;
  }
  report_.Ok("PCBOARD.DAT " + ShownPath(dos, *host));
  n.dat = dat;
}

void BoardCheck::UsersFile(NodeFiles& n) {
  const std::string& dos = n.dat->UsersPath;
  const std::string what = "USERS file (line 29)";
  const auto host = Present(what, dos, "a log-on ends, status 5");
  if (!host) return;
  report_.Ok(what + " " + ShownPath(dos, *host));
  Writable(dos, *host, "USERS file",
           "a log-on opens it for reading and writing, though it only reads", true);
  n.users = Length(dos).value_or(0);
}

void BoardCheck::CallerLogFile(NodeFiles& n) {
  const std::string dos = n.dat->CallerLog();
  std::string what = "caller log (line 30";
  what +=
      dos == n.dat->CallerLogPath ? ")" : ", with \"" + n.dat->CallerLogSuffix + "\" of line 91)";
  const auto host = Reachable(what, dos);
  if (!host) return;
  if (!FileExists(platform_, dos)) {
    if (n.sys_state == NodeFiles::Sys::kNone) {
      report_.Info(what + " " + ShownPath(dos, *host) +
                   " is not there yet: PCBoard writes it from the node's first log-on");
    } else {
      report_.Fail(what + " " + ShownPath(dos, *host) + " not found: a log-off fails");
    }
    return;
  }
  const int64_t records = caller_log::RecordCount(Length(dos).value_or(0));
  const bool on_line = n.sys_state == NodeFiles::Sys::kCaller;
  if (records < 2 && on_line) {
    report_.Warn(what + " " + ShownPath(dos, *host) + ": " + Records(records) +
                 "; a log-off reads the last two (PCBoard writes the log-on's first)");
    return;
  }
  report_.Ok(what + " " + ShownPath(dos, *host) + ": " + Records(records));
  DetailLines(dos);
  if (records < 2) return;
  const std::string last =
      ReadBytes(dos, caller_log::RecordPosition(records), caller_log::kRecordSize);
  n.call_ended = IsCallRule(Trim(last.substr(0, caller_log::kTextWidth)));
  // A log-off runs once PCBoard has closed the call in the log, while PCBOARD.SYS still names
  // the caller; before that (a call in progress) or with nobody on line, no log-off reads
  // the log's end as it is.
  if (!on_line || !n.call_ended) return;

  // What a log-off now takes from the log, for the caller Who.dat holds on the node (anyone
  // when the node is free).
  std::string name;
  const std::string who_path = home_.HomeDir + package_file::kWho;
  if (FileExists(platform_, who_path)) {  // a byte open would make it
    const std::string who = ReadBytes(who_path, WhoRecordPos(n.node), WhoRecord::kSize);
    if (who.size() == WhoRecord::kSize) name = Trim(WhoRecord::Parse(who).CallerName);
  }
  LogOffSearch search(records, name);
  std::string next_to_last;
  while (auto k = search.Wanted()) {
    if (*k < 1) break;
    const std::string record =
        ReadBytes(dos, caller_log::RecordPosition(*k), caller_log::kRecordSize);
    if (*k == records - 1) next_to_last = Trim(record.substr(0, caller_log::kTextWidth));
    search.Take(record);
  }
  const LogOffEntry& entry = search.Entry();
  const std::string there = "its next-to-last record reads \"" + next_to_last + "\"";
  if (!entry.named) {
    report_.Warn("caller log: the last call does not end as a log-off reads it: " + there +
                 (name.empty() ? "" : ", without " + name) +
                 "; a log-off now writes no time off and no minutes");
  } else if (Trim(entry.TimeOff).empty() || !entry.MinutesUsed) {
    report_.Warn("caller log: the last call does not end as a log-off reads it: " + there +
                 "; a log-off now writes time off \"" + entry.TimeOff + "\" and minutes \"" +
                 entry.MinutesUsed.value_or("") + "\"");
  }
}

void BoardCheck::DetailLines(const std::string& dos) {
  CallerLogReading reading;
  try {
    auto log = platform_.Open(dos, FileMode::kBinary, FileAccess::kRead);
    reading = ReadLogOnsNewestFirst(
        *log, [](const CallerLogLine&, int, Call::End, const CallActivity&) { return true; },
        ReadCallerLogRecord, kLogPiece, DetailKind(CallerLogDetail::Kind::kUnknown));
  } catch (const Failure&) {
    // Its length was read: what a log-off meets is reported above and below.
    return;
  }
  if (reading.unknown_details == 0) return;
  // A PCBoard of another version may write details that kestrel does not read yet: what
  // kestrel callers and stats pass over, and a few to see what they are.
  report_.Warn("caller log: " + std::to_string(reading.unknown_details) +
               (reading.unknown_details == 1 ? " detail line" : " detail lines") +
               " of no form kestrel knows; callers and stats count them but read nothing "
               "from them. The first:");
  for (const std::string& line : reading.first_unknown) {
    report_.Info("  \"" + Cp437StringToUtf8(line) + "\"");
  }
}

void BoardCheck::PcboardSysFile(NodeFiles& n) {
  const std::string dos = PcboardFilePath(n.dir, "pcboard.sys");
  const auto host = Reachable("PCBOARD.SYS", dos);
  if (!host) return;
  if (!FileExists(platform_, dos)) {
    // nodlog is run only after a log-on, which writes it.
    report_.Info("PCBOARD.SYS " + ShownPath(dos, *host) +
                 " is not there yet: PCBoard writes it at the node's first log-on");
    n.sys_state = NodeFiles::Sys::kNone;
    return;
  }
  report_.Ok("PCBOARD.SYS " + ShownPath(dos, *host));
  n.sys = PcboardSys::Parse(ReadBytes(dos, 1, pcboard_sys::kBytesRead));
  if (Trim(n.sys.SysName).empty()) {
    // At rest every field is blank, the record number too (0x2020): nothing reads it then.
    n.sys_state = NodeFiles::Sys::kAtRest;
    return;
  }
  n.sys_state = NodeFiles::Sys::kCaller;
  if (!n.users) return;
  const int64_t users = *n.users / static_cast<int64_t>(UserRecord::kSize);
  const std::string record =
      "PCBOARD.SYS names USERS record " + std::to_string(n.sys.SysUserRecord);
  if (n.sys.SysUserRecord < 1) {
    report_.Fail(record + " for " + Trim(n.sys.SysName) +
                 ": a log-on now fails, as the USERS file has no record before 1");
  } else if (n.sys.SysUserRecord > users) {
    report_.Warn(record + ", beyond the " + Records(users) +
                 " of the USERS file: a log-on now writes a caller line of blanks");
  }
}

std::optional<std::string> BoardCheck::StaleSince(const NodeFiles& n) {
  const std::string who_path = home_.HomeDir + package_file::kWho;
  if (!FileExists(platform_, who_path)) return std::nullopt;  // a byte open would make it
  const std::string bytes = ReadBytes(who_path, WhoRecordPos(n.node), WhoRecord::kSize);
  if (bytes.size() < WhoRecord::kSize) return std::nullopt;
  const WhoRecord who = WhoRecord::Parse(bytes);
  if (Trim(who.CallerName) != Trim(n.sys.SysName)) return std::nullopt;
  const auto today = DayOfDate(platform_.Date());
  const auto since = DayOfStamp(who.DayStamp, today);
  if (since && *since == today) return std::nullopt;
  return since ? DosDate(*since) : "a day not known";
}

// One line in plain words for the state the node's files show.
void BoardCheck::NodeState(NodeFiles& n) {
  const std::string node = "node " + std::to_string(n.node) + ": ";
  const std::string time_on = Trim(n.sys.SysTimeOn);
  switch (n.sys_state) {
    case NodeFiles::Sys::kUnknown:
      return;
    case NodeFiles::Sys::kNone:
      report_.Info(node + "no call yet");
      return;
    case NodeFiles::Sys::kAtRest:
      report_.Info(node + "between calls");
      return;
    case NodeFiles::Sys::kCaller:
      if (n.call_ended) {
        report_.Info(node + "caller logging off: " + Trim(n.sys.SysName) +
                     (time_on.empty() ? "" : ", on since " + time_on));
      } else if (const std::optional<std::string> day = StaleSince(n)) {
        // A node that went down in a call keeps its caller until its next log-off.
        report_.Warn(node + "caller on line since an earlier day: " + Trim(n.sys.SysName) +
                     " since " + *day + (time_on.empty() ? "" : " " + time_on) +
                     ", stale: no log-off since (kestrel who --clear " + std::to_string(n.node) +
                     ")");
      } else {
        report_.Info(node + "caller on line: " + Trim(n.sys.SysName) +
                     (time_on.empty() ? "" : " since " + time_on));
      }
      return;
  }
}

void BoardCheck::BulletinFile(NodeFiles& n) {
  if (!options_usable_) return;
  const std::string dos = BulletinPath(options_.BulletinDir, n.node);
  if (auto host = Host(dos, "bulletin")) {
    Writable(dos, *host, "bulletin", "every run appends to it", true);
  }
}

void BoardCheck::ErrorLogFile(NodeFiles& n) {
  const std::string dos = ErrorLogPath(n.config);
  if (auto host = Host(dos, "error log KESTREL.ERR")) {
    Writable(dos, *host, "error log", "a failure could not be logged", false);
  }
}

}  // namespace nodlog::kestrel
