/*
 * Works out who is on each node and since when, and empties a node's record on request. Read takes
 * the clock, gets the node count from Kestrel.cfg, loads Who.dat and builds one line per node, to
 * which PCBOARD.SYS or a caller log adds the time on. Clear runs Read before each attempt, so the
 * attempt judges the record by a fresh date, and tries again only while a lock is in the way.
 * Along the way Read gathers the directories it looked in, which a caller can then watch for
 * changes.
 */
#include "kestrel/reading/node_status.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "kestrel/reading/board_files.h"
#include "kestrel/reading/board_logs.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "platform/cp437.h"
#include "platform/file_locks.h"
#include "records/node_config_record.h"
#include "records/pcboard_dat.h"
#include "records/pcboard_sys.h"
#include "support/dates.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

// How long --clear keeps trying while another process holds Who.dat, and how often.
constexpr std::chrono::seconds kClearPatience{5};
constexpr std::chrono::milliseconds kClearPause{100};

// Minutes since midnight of an "HH:MM" text; nothing for another text.
std::optional<int> ClockMinutes(std::string_view hh_mm) {
  // Only the first five characters count, so "14:05:33" gives 845 as "14:05" does.
  if (hh_mm.size() < 5 || hh_mm[2] != ':') return std::nullopt;
  for (size_t i : {0, 1, 3, 4}) {
    if (hh_mm[i] < '0' || hh_mm[i] > '9') return std::nullopt;
  }
  const int hours = (hh_mm[0] - '0') * 10 + (hh_mm[1] - '0');
  const int minutes = (hh_mm[3] - '0') * 10 + (hh_mm[4] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

}  // namespace

std::optional<std::chrono::year_month_day> DayOfStamp(int day_stamp,
                                                      std::chrono::year_month_day today) {
  using std::chrono::days;
  using std::chrono::sys_days;
  // The current year is tried first, then the one before. On 2025-03-02 (day 61), stamp 62 would
  // be 3 March 2025, which is still ahead, so it becomes 2 March 2024. Stamp 366 is skipped for
  // 2025, which has 365 days, and gives 31 December 2024.
  for (std::chrono::year y = today.year(); y >= today.year() - std::chrono::years(1); --y) {
    const int length = y.is_leap() ? 366 : 365;
    if (day_stamp < 1 || day_stamp > length) continue;
    std::chrono::year_month_day day{sys_days{y / 1 / 1} + days(day_stamp - 1)};
    if (sys_days{day} <= sys_days{today}) return day;
  }
  return std::nullopt;
}

std::chrono::year_month_day DayOfDate(std::string_view date) {
  // The parts are taken as they come, without a test that they make a real day.
  return std::chrono::year(DateYear(date)) /
         std::chrono::month(static_cast<unsigned>(DateMonth(date))) /
         std::chrono::day(static_cast<unsigned>(DateDay(date)));
}

std::string LocalTimeNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime returns 0 when the result does not fit in the 64 bytes, and the buffer is then
  // unspecified, so an empty text is returned instead.
  return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

std::string DosDate(std::chrono::year_month_day d) {
  // chrono's month and day convert to unsigned alone, and its year to int, hence the two casts.
  return MakeDate(static_cast<int16_t>(static_cast<unsigned>(d.month())),
                  static_cast<int16_t>(static_cast<unsigned>(d.day())),
                  static_cast<int16_t>(static_cast<int>(d.year())));
}

std::string IsoDate(std::chrono::year_month_day d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

// `home_dir_` is computed from `platform_`, which must therefore stay declared before it. File
// paths are built from `home_dir_`, which may be empty; `home_` is never empty and serves the
// messages.
WhoFile::WhoFile(const std::vector<std::string>& environment, const std::string& working_dir)
    : platform_(environment, working_dir), home_dir_(BoardHomeDir(platform_).HomeDir) {
  home_ = home_dir_.empty() ? working_dir + "/" : home_dir_;
  TakeClock();
}

void WhoFile::TakeClock() {
  today_ = DayOfDate(platform_.Date());
  // A clock text that cannot be read counts as midnight.
  now_ = std::chrono::minutes(ClockMinutes(platform_.Time()).value_or(0));
}

// Lines are appended, so the caller passes an empty vector; a return of false comes before the
// first line is added. `locked` is set to true but never reset, so the caller starts it at false.
bool WhoFile::Read(std::vector<NodeLine>& lines, std::string& error, bool* locked) {
  TakeClock();
  watched_.clear();
  // Watched before the first check that can fail, so that the home directory is in the list after
  // a failed Read too.
  Watch(home_dir_.empty() ? "." : home_dir_);
  std::string cfg;
  if (!ReadNodeConfigFile(platform_, home_dir_, home_, cfg, error)) return false;
  if (std::string fault = NotAFile(platform_.Names(), who_path()); !fault.empty()) {
    error = home_ + "Who.dat: " + fault;
    return false;
  }
  const int node_count = static_cast<int>(cfg.size() / NodeConfigRecord::kSize);

  std::string who;
  std::optional<int64_t> who_length = FileLength(platform_, who_path());
  // A Who.dat that another process holds in a share mode counts as missing to nodlog too,
  // which then cannot create it: it is never taken for none, and every node free.
  if (!who_length && !LockedFault(platform_.Names(), who_path()).empty()) {
    if (locked) *locked = true;
    error = home_ + "Who.dat: locked by another process (" + HeldWhoLock() + ")";
    return false;
  }
  if (who_length) {
    // An existing but empty Who.dat is refused here as well; only a missing one means that every
    // node is free.
    if (*who_length < static_cast<int64_t>(WhoRecord::kSize) ||
        *who_length % static_cast<int64_t>(WhoRecord::kSize) != 0) {
      error = home_ + "Who.dat: " + std::to_string(*who_length) + " bytes, not whole " +
              std::to_string(WhoRecord::kSize) +
              "-byte node records: the file is damaged or cut short";
      return false;
    }
    // Record positions count from 1, so the position of the record after the last node, less 1, is
    // the length that holds all configured nodes. Records beyond the node count of Kestrel.cfg are
    // not read.
    const int64_t wanted = std::min(*who_length, WhoRecordPos(node_count + 1) - 1);
    try {
      who = platform_.Open(who_path(), FileMode::kBinary, FileAccess::kRead)
                ->Get(1, static_cast<size_t>(wanted));
    } catch (const Failure& f) {
      // The lock may be taken after the length was asked for, so a refusal here is reported as a
      // lock in the same way.
      if (f.number == failure::kPermissionDenied) {
        if (locked) *locked = true;
        error = home_ + "Who.dat: locked by another process (" + HeldWhoLock() + ")";
      } else {
        error = home_ + "Who.dat: cannot be read (failure " + std::to_string(f.number) + ")";
      }
      return false;
    }
  }
  // The caller logs, for the times on and for a watch of their directories.
  BoardLogs logs;
  std::string no_logs;
  // The reason in `no_logs` is dropped: without caller logs the nodes are still listed, and only
  // the time on may be missing.
  FindBoardLogs(platform_, std::nullopt, logs, no_logs);
  for (const NodeLog& l : logs.logs) Watch(l.path);
  for (int n = 1; n <= node_count; ++n) {
    const size_t offset = static_cast<size_t>(WhoRecordPos(n) - 1);
    // No Who.dat yet, or a node added after it was made: nobody is on the node.
    lines.push_back(Line(n, offset + WhoRecord::kSize <= who.size()
                                ? WhoRecord::Parse(std::string_view(who).substr(offset))
                                : WhoRecord::Empty(0)));
    // Called for free nodes too, because it also puts the directory of their PCBOARD.SYS on the
    // watch list.
    AddTimeOn(lines.back(),
              std::string_view(cfg).substr(NodeConfigRecord::kSize * static_cast<size_t>(n - 1),
                                           NodeConfigRecord::kSize),
              logs);
  }
  return true;
}

// Tries at least once, then again after each pause until the deadline, as long as a lock is the
// cause. `node` counts from 1; its upper end is checked against the lines just read.
bool WhoFile::Clear(int node, bool force, std::string& said) {
  const auto until = std::chrono::steady_clock::now() + kClearPatience;
  for (;;) {
    std::vector<NodeLine> lines;
    bool locked = false;
    if (Read(lines, said, &locked)) {
      if (node > static_cast<int>(lines.size())) {
        said = "Kestrel.cfg holds nodes 1 to " + std::to_string(lines.size());
        return false;
      }
      // Without a file there is no record to empty, which counts as success.
      if (!FileLength(platform_, who_path())) {
        said = "no Who.dat yet: every node is free";
        return true;
      }
      try {
        return ClearOnce(node, force, said);
      } catch (const Failure& f) {
        // A lock shows as "permission denied" and is worth another try; any other failure ends the
        // command at once.
        if (f.number != failure::kPermissionDenied) {
          said = home_ + "Who.dat: cannot be written (failure " + std::to_string(f.number) + ")";
          return false;
        }
        locked = true;
      }
    }
    // Read failed for a reason that waiting does not cure, and `said` already holds its text.
    if (!locked) return false;
    if (std::chrono::steady_clock::now() >= until) {
      said = home_ + "Who.dat: locked by another process (" + HeldWhoLock() + "), still after " +
             std::to_string(kClearPatience.count()) + " seconds; node " + std::to_string(node) +
             "'s record is left as it is";
      return false;
    }
    std::this_thread::sleep_for(kClearPause);
  }
}

bool WhoFile::ClearOnce(int node, bool force, std::string& said) {
  auto channel = platform_.Open(who_path(), FileMode::kBinary, FileAccess::kReadWrite);
  // Creation of Who.dat by a run holds the guard: the record is read when it is whole.
  channel->Guard();
  // The record is read again under the guard, since the node may have logged on or off after Read
  // looked.
  const std::string bytes = channel->Get(WhoRecordPos(node), WhoRecord::kSize);
  if (bytes.size() < WhoRecord::kSize) {
    // Each return from here on gives the guard back first.
    channel->Unguard();
    said = "node " + std::to_string(node) + " is free already";
    return true;
  }
  const NodeLine line = Line(node, WhoRecord::Parse(bytes));
  if (!line.on_line) {
    channel->Unguard();
    said = "node " + std::to_string(node) + " is free already";
    return true;
  }
  const std::string who = Cp437StringToUtf8(Trim(line.who.CallerName));
  // Without --force only a stale record is cleared, one whose log-on day is not today or not
  // known.
  if (!line.stale && !force) {
    channel->Unguard();
    said = "node " + std::to_string(node) + ": " + who +
           " logged on today, so the call may be live; --force clears it all the same";
    return false;
  }
  // A copy is cleared, so that `line` still has the facts for the message.
  WhoRecord cleared = line.who;
  cleared.Clear();
  channel->Put(WhoRecordPos(node), cleared.Serialize());
  channel->Unguard();
  said = "node " + std::to_string(node) + ": the record of " + who +
         (line.since ? " (on line since " + DosDate(*line.since) + ")" : "") + " is cleared";
  return true;
}

std::string WhoFile::HeldWhoLock() {
  const HostNames::Resolution r = platform_.Names().Resolve(who_path());
  if (r.failure != 0) return "";
  const std::string held = HeldLock(r.host_path);
  // Reached after Who.dat refused an operation: when no lock on its bytes is found, the guard byte
  // is what remains to name.
  return held.empty() ? "a lock on its guard byte " + std::to_string(kGuardOffset) : held;
}

NodeLine WhoFile::Line(int node, const WhoRecord& who) const {
  NodeLine line;
  line.node = node;
  line.who = who;
  // Either a name or a user position marks the node as taken, so a record with a blank name still
  // counts.
  line.on_line = !Trim(who.CallerName).empty() || who.UserPos != 0;
  if (line.on_line) {
    line.since = DayOfStamp(who.DayStamp, today_);
    // An impossible stamp such as 0 gives no day and makes the line stale, as yesterday's stamp
    // does.
    line.stale = !line.since || *line.since != today_;
  }
  return line;
}

void WhoFile::AddTimeOn(NodeLine& line, std::string_view cfg, const BoardLogs& logs) {
  const std::string dir = Trim(NodeConfigRecord::Parse(cfg).PcboardDir);
  if (dir.empty()) return;
  const std::string name = Trim(line.who.CallerName);
  const std::string sys = PcboardFilePath(dir, "pcboard.sys");
  // Watched before the test for a caller, so that a later log-on to a free node can be noticed.
  Watch(sys);
  if (!line.on_line) return;
  try {
    if (FileExists(platform_, sys)) {
      const PcboardSys said =
          PcboardSys::Parse(platform_.Open(sys, FileMode::kBinary, FileAccess::kRead)
                                ->Get(1, pcboard_sys::kBytesRead));
      // The name must match, because the file may describe another caller than the record; its
      // time is then left unused.
      if (Trim(said.SysName) == name && ClockMinutes(said.SysTimeOn)) line.time_on = said.SysTimeOn;
    }
  } catch (const Failure&) {
    // The time on is a help, not a need: without PCBOARD.SYS the caller log is asked below.
  }
  // The first log that belongs to the node, or that the node shares, is used.
  const auto log_path = [&]() -> std::optional<std::string> {
    for (const NodeLog& l : logs.logs) {
      if (l.node == line.node ||
          std::find(l.sharing.begin(), l.sharing.end(), line.node) != l.sharing.end()) {
        return l.path;
      }
    }
    return std::nullopt;
  }();
  if (line.time_on.empty() && log_path) {
    try {
      auto log = platform_.Open(*log_path, FileMode::kBinary, FileAccess::kRead);
      // The callback returns false after one call, so only the newest is looked at. When that is
      // another caller's, the time on stays unknown. Case is ignored here, unlike in the
      // comparison with PCBOARD.SYS.
      ReadCallsNewestFirst(*log, line.node, [&](const Call& call) {
        if (UpperCase(call.name) == UpperCase(name)) line.time_on = call.time_on;
        return false;
      });
    } catch (const Failure&) {
      // An unreadable log leaves the time on unknown; the node's line is shown without it.
    }
  }
  const std::optional<int> on = ClockMinutes(line.time_on);
  if (!line.since || !on) return;
  const auto days = std::chrono::sys_days{today_} - std::chrono::sys_days{*line.since};
  // A log-on yesterday at 23:50 seen today at 00:20 gives 1440 + 20 - 1430 = 30 minutes.
  const int64_t minutes = days.count() * 24 * 60 + now_.count() - *on;
  if (minutes >= 0) line.minutes = minutes;
}

void WhoFile::Watch(const std::string& dos_path) {
  HostNames::Resolution r = platform_.Names().Resolve(dos_path);
  if (r.failure != 0) return;
  std::filesystem::path p(r.host_path);
  std::error_code ec;
  // For a file, or a path where nothing exists yet, the parent directory is watched, so its
  // creation can be seen. The error code overload keeps a failed look from throwing.
  const std::string dir =
      std::filesystem::is_directory(p, ec) ? p.string() : p.parent_path().string();
  if (std::find(watched_.begin(), watched_.end(), dir) == watched_.end()) watched_.push_back(dir);
}

}  // namespace nodlog::kestrel
