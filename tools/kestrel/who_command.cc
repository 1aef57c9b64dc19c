// kestrel who: who is on line on each node, from Who.dat and Kestrel.cfg.
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "frame/node_config_record.h"
#include "frame/options.h"
#include "frame/program.h"
#include "kestrel/commands.h"
#include "kestrel/cp437.h"
#include "kestrel/quiet_platform.h"
#include "platform/cp437.h"
#include "support/files.h"
#include "support/strings.h"
#include "wholog/who_record.h"

namespace nodlog::kestrel {
namespace {

struct NodeLine {
  int node = 0;
  bool on_line = false;
  WhoRecord who;
};

// Reads an existing file whole through the platform; false when it cannot be read.
bool ReadAll(Platform& platform, const std::string& path, std::string& bytes) {
  try {
    auto ch = platform.Open(path, FileMode::kBinary, FileAccess::kRead);
    bytes = ch->Get(1, static_cast<size_t>(ch->Length()));
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

int RunWho(bool json, const std::vector<std::string>& environment, const std::string& working_dir,
           std::ostream& out, std::ostream& err) {
  QuietPlatform platform(environment, working_dir);
  Program prog(platform);
  FindHomeDir(prog);
  const std::string home = prog.HomeDir.empty() ? working_dir + "/" : prog.HomeDir;

  const std::string cfg_path = prog.HomeDir + "Kestrel.cfg";
  std::string cfg;
  if (!FileExists(platform, cfg_path) || !ReadAll(platform, cfg_path, cfg)) {
    err << "kestrel who: " << home << "Kestrel.cfg: not found (see \"kestrel check\")\n";
    return 1;
  }
  if (!NodeConfigHasRecord(static_cast<int64_t>(cfg.size()))) {
    err << "kestrel who: " << home << "Kestrel.cfg: " << cfg.size()
        << " bytes, not one whole node record\n";
    return 1;
  }
  const int node_count = NodeConfigRecord::NodeCount(static_cast<int64_t>(cfg.size()));

  const std::string who_path = prog.HomeDir + "Who.dat";
  std::string who;
  if (!FileExists(platform, who_path) || !ReadAll(platform, who_path, who)) {
    err << "kestrel who: " << home
        << "Who.dat: not found (nodlog makes it at the first log-on or log-off)\n";
    return 1;
  }
  if (who.size() < WhoRecord::kSize || who.size() % WhoRecord::kSize != 0) {
    err << "kestrel who: " << home << "Who.dat: " << who.size() << " bytes, not whole "
        << WhoRecord::kSize << "-byte node records: the file is damaged or cut short\n";
    return 1;
  }

  std::vector<NodeLine> lines;
  for (int n = 1; n <= node_count; ++n) {
    NodeLine line;
    line.node = n;
    const size_t offset = static_cast<size_t>(WhoRecordPos(n) - 1);
    // A node added after Who.dat was made has no record yet: nobody is on it.
    line.who = offset + WhoRecord::kSize <= who.size()
                   ? WhoRecord::Parse(std::string_view(who).substr(offset))
                   : WhoRecord::Empty(0);
    line.on_line = !Trim(line.who.CallerName).empty() || line.who.UserPos != 0;
    lines.push_back(line);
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
      }
      nodes.push_back(j);
    }
    out << nlohmann::json{{"home", Cp437ToText(home)}, {"nodes", nodes}}.dump(2) << "\n";
    return 0;
  }
  out << "Node  Name                       City                      Sec  Speed\n";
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
        << Cp437StringToUtf8(Trim(l.who.CallerSpeed)) << "\n";
  }
  return 0;
}

void AddWhoCommand(CLI::App& app, Invocation& inv) {
  auto json = std::make_shared<bool>(false);
  auto* who = app.add_subcommand("who", "who is on line on each node");
  who->add_flag("--json", *json, "print JSON");
  who->callback([json, &inv] {
    inv.status = RunWho(*json, inv.environment, inv.WorkingDir(), inv.out, inv.err);
  });
}

}  // namespace nodlog::kestrel
