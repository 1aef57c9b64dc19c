// kestrel who: who is on line on each node, from Who.dat and Kestrel.cfg; and the clearing
// of a node's record that a crash left behind.
#include <CLI/CLI.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/commands/commands.h"
#include "kestrel/commands/history_cli.h"
#include "kestrel/commands/who_watch.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/reading/quiet_platform.h"
#include "kestrel/reading/whole_file.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/node_table.h"
#include "platform/cp437.h"
#include "records/node_config_record.h"
#include "records/package_names.h"
#include "records/who_record.h"
#include "support/dates.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {}  // namespace

std::string NodesJson(const std::vector<NodeLine>& lines, const std::string& home) {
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
  return EscapeDelInJson(nlohmann::json{{"home", Cp437ToText(home)}, {"nodes", nodes}}.dump(2)) +
         "\n";
}

namespace {

std::vector<NodeLine> ReadNodeLines(WhoFile& file) {
  std::vector<NodeLine> lines;
  if (std::string error; !file.Read(lines, error)) throw CommandError{error};
  return lines;
}

void WriteNodes(bool json, Invocation& inv) {
  WhoFile file(inv.environment, inv.WorkingDir());
  const std::vector<NodeLine> lines = ReadNodeLines(file);
  if (!json) {
    inv.out << NodeTable(lines, inv.terminal_columns);
    return;
  }
  inv.out << NodesJson(lines, file.home());
}

void WritePage(const std::string& path, std::optional<int> refresh, const std::string& title,
               const Invocation& inv) {
  WhoFile file(inv.environment, inv.WorkingDir());
  const std::vector<NodeLine> lines = ReadNodeLines(file);
  if (std::string why; !WriteFileWhole(path, FinishedPage(NodePage(lines, title), refresh), why)) {
    throw CommandError{path + ": cannot be written (" + why + ")"};
  }
}

void ClearNode(int node, bool force, Invocation& inv) {
  WhoFile file(inv.environment, inv.WorkingDir());
  std::string said;
  if (!file.Clear(node, force, said)) throw CommandError{said};
  inv.out << said << "\n";
}

}  // namespace

void RunWho(const WhoOptions& options, Invocation& inv) {
  if (options.clear) {
    ClearNode(*options.clear, options.force, inv);
  } else if (options.watch) {
    RunWhoWatch(inv);
  } else if (options.html_path) {
    WritePage(*options.html_path, options.refresh, BoardTitle(options.title, inv.environment), inv);
  } else {
    WriteNodes(options.json, inv);
  }
}

void AddWhoOptions(CLI::App& command, WhoOptions& options) {
  auto* json = command.add_flag("--json", options.json, "print JSON");
  auto* clear = command
                    .add_option_function<int>(
                        "--clear", [&options](int node) { options.clear = node; },
                        "empty node NODE's record, left by a call that never logged off")
                    ->check(CLI::Range(1, kMaxNodes))
                    ->option_text("NODE")
                    ->excludes(json);
  command.add_flag("--force", options.force, "with --clear: clear a record from today too")
      ->needs(clear);
  auto* html = AddHtmlOption(command, options.html_path, "write the table as an HTML page instead")
                   ->excludes(json)
                   ->excludes(clear);
  AddRefreshOption(command, options.refresh, html);
  AddTitleOption(command, options.title);
  command
      .add_flag("--watch", options.watch,
                "a node-status screen on the terminal, kept current until q or Ctrl-C")
      ->excludes(json)
      ->excludes(clear)
      ->excludes(html);
}

}  // namespace nodlog::kestrel
