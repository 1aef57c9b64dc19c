#ifndef NODLOG_TOOLS_KESTREL_READING_NODE_STATUS_H_
#define NODLOG_TOOLS_KESTREL_READING_NODE_STATUS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/reading/board_logs.h"
#include "kestrel/reading/quiet_platform.h"
#include "records/package_names.h"
#include "records/who_record.h"

namespace nodlog::kestrel {

// What a node is doing now, from its Who.dat record and the PCBoard files of the call.
struct NodeLine {
  int node = 0;
  bool on_line = false;
  WhoRecord who;
  std::optional<std::chrono::year_month_day> since;  // the day of the log-on, when known
  bool stale = false;  // on line since an earlier day than today, or since a day not known
  // "HH:MM" of the log-on: from the node's PCBOARD.SYS when it names the caller of the
  // record, else from the newest call of the node's caller log when that is the caller's;
  // empty when neither says.
  std::string time_on;
  // Whole minutes from the log-on (day and time on) to now; nothing without both, or when
  // the log-on lies ahead of the clock.
  std::optional<int64_t> minutes;
};

// Who.dat and Kestrel.cfg as nodlog finds them, on the board that `environment` and
// `working_dir` make.
class WhoFile {
 public:
  WhoFile(const std::vector<std::string>& environment, const std::string& working_dir);

  // Reads the node lines, today and the time now taken afresh from the clock; false with
  // `error` when Kestrel.cfg or Who.dat cannot be used, and `locked` set when another process
  // holds the bytes of Who.dat.
  bool Read(std::vector<NodeLine>& lines, std::string& error, bool* locked = nullptr);

  // Empties node `node`'s record as a log-off does, writing its 69 bytes alone. Returns
  // what happened, for the sysop; false (with the reason) when the record stays. Another
  // process may hold Who.dat (a run creating it holds the guard for a moment, a node its
  // record): attempts for a bounded while, then the lock is named.
  bool Clear(int node, bool force, std::string& said);

  // The home directory as the sysop reads it, with its trailing separator.
  const std::string& home() const { return home_; }
  // The host directories whose files Read looks at: the home directory, and the directory of
  // each node's caller log and PCBOARD.SYS that the last Read found.
  const std::vector<std::string>& WatchedDirs() const { return watched_; }

 private:
  std::string who_path() const { return home_dir_ + package_file::kWho; }
  // One attempt at Clear on an existing Who.dat; throws the Failure of a file operation.
  bool ClearOnce(int node, bool force, std::string& said);
  // The lock that keeps Who.dat from kestrel: one of the bytes, or else its guard byte.
  std::string HeldWhoLock();
  NodeLine Line(int node, const WhoRecord& who) const;
  void TakeClock();
  // Fills in the time on and minutes of an on-line node, from the node's record `cfg` of
  // Kestrel.cfg and the board's caller logs `logs`.
  void AddTimeOn(NodeLine& line, std::string_view cfg, const BoardLogs& logs);
  void Watch(const std::string& dos_path);

  QuietPlatform platform_;
  std::string home_dir_;  // as nodlog finds it: empty for the current directory
  std::string home_;
  std::chrono::year_month_day today_;
  std::chrono::minutes now_{0};  // since midnight
  std::vector<std::string> watched_;
};

// The day of the current or the year before whose day of the year is `day_stamp` (a Who.dat
// record's): the latest such day that is not after `today`. Nothing for a stamp that is no
// day of the year.
std::optional<std::chrono::year_month_day> DayOfStamp(int day_stamp,
                                                      std::chrono::year_month_day today);
// The day of a "MM-DD-YYYY" date of the clock.
std::chrono::year_month_day DayOfDate(std::string_view date);
// The local time now as strftime's `format` gives it ("%m-%d-%Y %H:%M").
std::string LocalTimeNow(const char* format);

// "MM-DD-YYYY" and "YYYY-MM-DD".
std::string DosDate(std::chrono::year_month_day d);
std::string IsoDate(std::chrono::year_month_day d);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_NODE_STATUS_H_
