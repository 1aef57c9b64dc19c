// kestrel who: who is on line on each node, from Who.dat and Kestrel.cfg; and the clearing
// of a node's record that a crash left behind.
#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/node_config_record.h"
#include "frame/options.h"
#include "frame/package_names.h"
#include "frame/program.h"
#include "kestrel/commands.h"
#include "kestrel/cp437.h"
#include "kestrel/host_access.h"
#include "kestrel/package_config.h"
#include "kestrel/quiet_platform.h"
#include "platform/cp437.h"
#include "platform/file_locks.h"
#include "support/dates.h"
#include "support/files.h"
#include "support/strings.h"
#include "wholog/who_record.h"

namespace nodlog::kestrel {
namespace {

// How long --clear keeps trying while another process holds Who.dat, and how often.
constexpr std::chrono::seconds kClearPatience{5};
constexpr std::chrono::milliseconds kClearPause{100};

struct NodeLine {
  int node = 0;
  bool on_line = false;
  WhoRecord who;
  std::optional<std::chrono::year_month_day> since;  // the day of the log-on, when known
  bool stale = false;  // on line since an earlier day than today, or since a day not known
};

// The day of the current or the year before whose day of the year is `day_stamp`: the
// latest such day that is not after `today`. Nothing for a stamp that is no day of the year.
std::optional<std::chrono::year_month_day> DayOfStamp(int day_stamp,
                                                      std::chrono::year_month_day today) {
  using std::chrono::days;
  using std::chrono::sys_days;
  for (std::chrono::year y = today.year(); y >= today.year() - std::chrono::years(1); --y) {
    const int length = y.is_leap() ? 366 : 365;
    if (day_stamp < 1 || day_stamp > length) continue;
    std::chrono::year_month_day day{sys_days{y / 1 / 1} + days(day_stamp - 1)};
    if (sys_days{day} <= sys_days{today}) return day;
  }
  return std::nullopt;
}

std::string DosDate(std::chrono::year_month_day d) {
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

// Who.dat and Kestrel.cfg as nodlog finds them.
class WhoFile {
 public:
  WhoFile(const std::vector<std::string>& environment, const std::string& working_dir)
      : platform_(environment, working_dir), prog_(platform_) {
    FindHomeDir(prog_);
    home_ = prog_.HomeDir.empty() ? working_dir + "/" : prog_.HomeDir;
    const std::string date = platform_.Date();
    today_ = std::chrono::year(DateYear(date)) /
             std::chrono::month(static_cast<unsigned>(DateMonth(date))) /
             std::chrono::day(static_cast<unsigned>(DateDay(date)));
  }

  // Reads the node lines; false with `error` when Kestrel.cfg or Who.dat cannot be used,
  // and `locked` set when another process holds the bytes of Who.dat.
  bool Read(std::vector<NodeLine>& lines, std::string& error, bool* locked = nullptr) {
    const std::string cfg_path = prog_.HomeDir + package_file::kNodeConfig;
    for (const auto& [path, name] :
         {std::pair{cfg_path, "Kestrel.cfg"}, std::pair{who_path(), "Who.dat"}}) {
      if (std::string fault = NotAFile(platform_.Map(), path); !fault.empty()) {
        error = home_ + name + ": " + fault;
        return false;
      }
    }
    std::optional<int64_t> cfg_length = Length(cfg_path);
    if (!cfg_length) {
      error = home_ + "Kestrel.cfg: not found (see \"kestrel check\")";
      return false;
    }
    if (!NodeConfigHasRecord(*cfg_length)) {
      error = home_ + "Kestrel.cfg: " + std::to_string(*cfg_length) +
              " bytes, not one whole node record";
      return false;
    }
    // Node numbers are 16-bit: records after the last one nodlog can have name nobody.
    const int node_count = std::min(NodeConfigRecord::NodeCount(*cfg_length), kMaxNodes);

    std::string who;
    std::optional<int64_t> who_length = Length(who_path());
    if (who_length) {
      if (*who_length < static_cast<int64_t>(WhoRecord::kSize) ||
          *who_length % static_cast<int64_t>(WhoRecord::kSize) != 0) {
        error = home_ + "Who.dat: " + std::to_string(*who_length) + " bytes, not whole " +
                std::to_string(WhoRecord::kSize) +
                "-byte node records: the file is damaged or cut short";
        return false;
      }
      const int64_t wanted = std::min(*who_length, WhoRecordPos(node_count + 1) - 1);
      try {
        who = platform_.Open(who_path(), FileMode::kBinary, FileAccess::kRead)
                  ->Get(1, static_cast<size_t>(wanted));
      } catch (const Failure& f) {
        if (f.number == failure::kPermissionDenied) {
          if (locked) *locked = true;
          error = home_ + "Who.dat: locked by another process (" + HeldWhoLock() + ")";
        } else {
          error = home_ + "Who.dat: cannot be read (failure " + std::to_string(f.number) + ")";
        }
        return false;
      }
    }
    for (int n = 1; n <= node_count; ++n) {
      const size_t offset = static_cast<size_t>(WhoRecordPos(n) - 1);
      // No Who.dat yet, or a node added after it was made: nobody is on the node.
      lines.push_back(Line(n, offset + WhoRecord::kSize <= who.size()
                                  ? WhoRecord::Parse(std::string_view(who).substr(offset))
                                  : WhoRecord::Empty(0)));
    }
    return true;
  }

  // Empties node `node`'s record as a log-off does, writing its 69 bytes alone. Returns
  // what happened, for the sysop; false (with the reason) when the record stays. Another
  // process may hold Who.dat (a run creating it holds the guard for a moment, a node its
  // record): attempts for a bounded while, then the lock is named.
  bool Clear(int node, bool force, std::string& said) {
    const auto until = std::chrono::steady_clock::now() + kClearPatience;
    for (;;) {
      std::vector<NodeLine> lines;
      bool locked = false;
      if (Read(lines, said, &locked)) {
        if (node > static_cast<int>(lines.size())) {
          said = "Kestrel.cfg holds nodes 1 to " + std::to_string(lines.size());
          return false;
        }
        if (!Length(who_path())) {
          said = "no Who.dat yet: every node is free";
          return true;
        }
        try {
          return ClearOnce(node, force, said);
        } catch (const Failure& f) {
          if (f.number != failure::kPermissionDenied) {
            said = home_ + "Who.dat: cannot be written (failure " + std::to_string(f.number) + ")";
            return false;
          }
          locked = true;
        }
      }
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

  const std::string& home() const { return home_; }

 private:
  std::string who_path() const { return prog_.HomeDir + package_file::kWho; }

  // One attempt at Clear on an existing Who.dat; throws the Failure of a file operation.
  bool ClearOnce(int node, bool force, std::string& said) {
    auto channel = platform_.Open(who_path(), FileMode::kBinary, FileAccess::kReadWrite);
    // Creation of Who.dat by a run holds the guard: the record is read when it is whole.
    channel->Guard();
    const std::string bytes = channel->Get(WhoRecordPos(node), WhoRecord::kSize);
    if (bytes.size() < WhoRecord::kSize) {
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
    if (!line.stale && !force) {
      channel->Unguard();
      said = "node " + std::to_string(node) + ": " + who +
             " logged on today, so the call may be live; --force clears it all the same";
      return false;
    }
    WhoRecord cleared = line.who;
    cleared.Clear();
    channel->Put(WhoRecordPos(node), cleared.Serialize());
    channel->Unguard();
    said = "node " + std::to_string(node) + ": the record of " + who +
           (line.since ? " (on line since " + DosDate(*line.since) + ")" : "") + " is cleared";
    return true;
  }

  // The lock that keeps Who.dat from kestrel: one of the bytes, or else its guard byte.
  std::string HeldWhoLock() const {
    const PathMap::Resolution r = platform_.Map().Resolve(who_path());
    if (r.failure != 0) return "";
    const std::string held = HeldLock(r.host_path);
    return held.empty() ? "a lock on its guard byte " + std::to_string(kGuardOffset) : held;
  }

  // The length of an existing file; nothing when there is none or it cannot be opened.
  std::optional<int64_t> Length(const std::string& path) {
    if (!FileExists(platform_, path)) return std::nullopt;
    try {
      return platform_.Open(path, FileMode::kBinary, FileAccess::kRead)->Length();
    } catch (const Failure&) {
      return std::nullopt;
    }
  }

  NodeLine Line(int node, const WhoRecord& who) const {
    NodeLine line;
    line.node = node;
    line.who = who;
    line.on_line = !Trim(who.CallerName).empty() || who.UserPos != 0;
    if (line.on_line) {
      line.since = DayOfStamp(who.DayStamp, today_);
      line.stale = !line.since || *line.since != today_;
    }
    return line;
  }

  QuietPlatform platform_;
  Program prog_;
  std::string home_;
  std::chrono::year_month_day today_;
};

// JSON text of the lossless form; byte 0x7F, which JSON lets stand raw, is escaped too so
// that no control character reaches a terminal. 0x7F is never part of a UTF-8 sequence.
std::string JsonText(const nlohmann::json& j) {
  std::string text = j.dump(2);
  std::string out;
  for (char c : text) {
    if (c == '\x7f') {
      out += "\\u007f";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

int RunWho(bool json, const std::vector<std::string>& environment, const std::string& working_dir,
           std::ostream& out, std::ostream& err) {
  WhoFile file(environment, working_dir);
  std::vector<NodeLine> lines;
  std::string error;
  if (!file.Read(lines, error)) {
    err << "kestrel who: " << error << "\n";
    return kExitNotDone;
  }

  if (json) {
    nlohmann::json nodes = nlohmann::json::array();
    for (const auto& l : lines) {
      nlohmann::json j{{"node", l.node}, {"on_line", l.on_line}};
      if (l.on_line) {
        j["name"] = Cp437ToText(Trim(l.who.CallerName));
        j["city"] = Cp437ToText(Trim(l.who.CallerCity));
        j["security"] = l.who.CallerSecurity;
        j["speed"] = Cp437ToText(Trim(l.who.CallerSpeed));
        j["sysop"] = l.who.UserPos == 1;
        j["since"] = l.since ? nlohmann::json(IsoDate(*l.since)) : nlohmann::json(nullptr);
        j["stale"] = l.stale;
      }
      nodes.push_back(j);
    }
    out << JsonText(nlohmann::json{{"home", Cp437ToText(file.home())}, {"nodes", nodes}}) << "\n";
    return kExitDone;
  }
  out << "Node  Name                       City                      Sec  Speed  Since\n";
  for (const auto& l : lines) {
    std::string node = std::to_string(l.node);
    node.resize(6, ' ');
    if (!l.on_line) {
      out << node << "free\n";
      continue;
    }
    out << node << Cp437StringToUtf8(FitField(Trim(l.who.CallerName), 27))
        << Cp437StringToUtf8(FitField(Trim(l.who.CallerCity), 26))
        << FitField(std::to_string(l.who.CallerSecurity), 5)
        << Cp437StringToUtf8(FitField(Trim(l.who.CallerSpeed), 7))
        << (l.since ? DosDate(*l.since) : "unknown")
        << (l.stale
                ? "  stale: no log-off since (kestrel who --clear " + std::to_string(l.node) + ")"
                : "")
        << "\n";
  }
  return kExitDone;
}

int RunWhoClear(int node, bool force, const std::vector<std::string>& environment,
                const std::string& working_dir, std::ostream& out, std::ostream& err) {
  WhoFile file(environment, working_dir);
  std::string said;
  if (!file.Clear(node, force, said)) {
    err << "kestrel who: " << said << "\n";
    return kExitNotDone;
  }
  out << said << "\n";
  return kExitDone;
}

void AddWhoCommand(CLI::App& app, Invocation& inv) {
  struct Options {
    bool json = false;
    int clear = 0;
    bool force = false;
  };
  auto o = std::make_shared<Options>();
  auto* who = app.add_subcommand("who", "who is on line on each node");
  auto* json = who->add_flag("--json", o->json, "print JSON");
  auto* clear = who->add_option("--clear", o->clear,
                                "empty node NODE's record, left by a call that never logged off")
                    ->check(CLI::Range(1, kMaxNodes))
                    ->option_text("NODE")
                    ->excludes(json);
  who->add_flag("--force", o->force, "with --clear: clear a record from today too")->needs(clear);
  who->callback([o, clear, &inv] {
    inv.status =
        clear->count() > 0
            ? RunWhoClear(o->clear, o->force, inv.environment, inv.WorkingDir(), inv.out, inv.err)
            : RunWho(o->json, inv.environment, inv.WorkingDir(), inv.out, inv.err);
  });
}

}  // namespace nodlog::kestrel
