// kestrel who: who is on line on each node, from Who.dat and Kestrel.cfg; and the clearing
// of a node's record that a crash left behind.
#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/commands.h"
#include "kestrel/cp437.h"
#include "kestrel/history_cli.h"
#include "kestrel/html_page.h"
#include "kestrel/node_status.h"
#include "kestrel/package_config.h"
#include "kestrel/quiet_platform.h"
#include "kestrel/who_watch.h"
#include "kestrel/whole_file.h"
#include "platform/cp437.h"
#include "records/node_config_record.h"
#include "records/package_names.h"
#include "records/who_record.h"
#include "support/dates.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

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
        j["time_on"] = l.time_on.empty() ? nlohmann::json(nullptr) : nlohmann::json(l.time_on);
        j["minutes"] = l.minutes ? nlohmann::json(*l.minutes) : nlohmann::json(nullptr);
      }
      nodes.push_back(j);
    }
    out << JsonText(nlohmann::json{{"home", Cp437ToText(file.home())}, {"nodes", nodes}}) << "\n";
    return kExitDone;
  }
  out << NodeTable(lines);
  return kExitDone;
}

int RunWhoPage(const std::string& path, std::optional<int> refresh,
               const std::vector<std::string>& environment, const std::string& working_dir,
               std::ostream& err) {
  WhoFile file(environment, working_dir);
  std::vector<NodeLine> lines;
  std::string error;
  if (!file.Read(lines, error)) {
    err << "kestrel who: " << error << "\n";
    return kExitNotDone;
  }
  std::string why;
  if (!WriteFileWhole(path, WithRefresh(NodePage(lines), refresh), why)) {
    err << "kestrel who: " << path << ": cannot be written (" << why << ")\n";
    return kExitNotDone;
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
    bool watch = false;
    std::optional<std::string> html_path;
    std::optional<int> refresh;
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
  auto* html = AddHtmlOption(*who, o->html_path, "write the table as an HTML page instead")
                   ->excludes(json)
                   ->excludes(clear);
  AddRefreshOption(*who, o->refresh, html);
  who->add_flag("--watch", o->watch,
                "a node-status screen on the terminal, kept current until q or Ctrl-C")
      ->excludes(json)
      ->excludes(clear)
      ->excludes(html);
  who->callback([o, clear, &inv] {
    if (clear->count() > 0) {
      inv.status =
          RunWhoClear(o->clear, o->force, inv.environment, inv.WorkingDir(), inv.out, inv.err);
    } else if (o->watch) {
      inv.status = RunWhoWatch(inv.environment, inv.WorkingDir(), inv.err);
    } else if (o->html_path) {
      inv.status =
          RunWhoPage(*o->html_path, o->refresh, inv.environment, inv.WorkingDir(), inv.err);
    } else {
      inv.status = RunWho(o->json, inv.environment, inv.WorkingDir(), inv.out, inv.err);
    }
  });
}

}  // namespace nodlog::kestrel
