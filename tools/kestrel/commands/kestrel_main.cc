// kestrel: the sysop's companion of nodlog.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel/commands/commands.h"
#include "kestrel/commands/completion.h"
#include "kestrel/commands/exit_status.h"
#include "kestrel/commands/history_commands.h"
#include "kestrel/commands/subcommand.h"
#include "platform/host_errors.h"

extern char** environ;

namespace {

using nodlog::kestrel::CommandRun;
using nodlog::kestrel::Invocation;

// One subcommand: its name and line in --help, and how its options are declared.
struct Subcommand {
  const char* name;
  const char* description;
  // Declares the options on `command`, bound to storage the returned run holds.
  CommandRun (*declare)(CLI::App& command);
};

template <class Options, void (*kAdd)(CLI::App&, Options&),
          void (*kRun)(const Options&, Invocation&)>
CommandRun Declare(CLI::App& command) {
  auto options = std::make_shared<Options>();
  kAdd(command, *options);
  return [options](Invocation& inv) { kRun(*options, inv); };
}

namespace k = nodlog::kestrel;

// Every subcommand, in the order --help lists them.
constexpr Subcommand kSubcommands[] = {
    {"init", "write Kestrel.opt, Kestrel.cfg and Kestrel.dat",
     Declare<k::InitOptions, k::AddInitOptions, k::RunInit>},
    {"dump", "print the package files as TOML",
     Declare<k::DumpOptions, k::AddDumpOptions, k::RunDump>},
    {"show", "show a bulletin as callers see it",
     Declare<k::ShowOptions, k::AddShowOptions, k::RunShow>},
    {"check", "follow nodlog's resolution of the board",
     Declare<k::CheckOptions, k::AddCheckOptions, k::RunCheck>},
    {"who", "who is on line on each node", Declare<k::WhoOptions, k::AddWhoOptions, k::RunWho>},
    {"callers", "the board's last callers, newest first",
     Declare<k::CallersOptions, k::AddCallersOptions, k::RunCallers>},
    {"stats", "calls per day, per hour and per node, and the busiest callers",
     Declare<k::StatsOptions, k::AddStatsOptions, k::RunStats>},
    {"serve", "the board live on the web, read-only",
     Declare<k::ServeOptions, k::AddServeOptions, k::RunServe>},
    {"sample", "write a sample board to try nodlog on, and play calls on it",
     Declare<k::SampleOptions, k::AddSampleOptions, k::RunSample>},
};

// "kestrel who", or "kestrel" before a subcommand has been seen.
std::string CommandName(const CLI::App& app) {
  std::string name = "kestrel";
  for (const CLI::App* sub : app.get_subcommands()) name += " " + sub->get_name();
  return name;
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  nodlog::IgnoreFileSizeSignal();
  CLI::App app{"kestrel: sets up, checks and shows a KestrelKit board for nodlog", "kestrel"};
  app.set_version_flag("--version", std::string("kestrel (KestrelKit) ") + KESTREL_VERSION);
  app.require_subcommand(1);

  std::vector<std::pair<const CLI::App*, CommandRun>> runs;
  for (const Subcommand& s : kSubcommands) {
    CLI::App* command = app.add_subcommand(s.name, s.description);
    runs.emplace_back(command, s.declare(*command));
  }
  // The build writes the bash completion from the table this way; no sysop needs to.
  if (argc == 2 && std::string_view(argv[1]) == "--bash-completion") {
    std::cout << nodlog::kestrel::BashCompletion(app);
    return nodlog::kestrel::kExitDone;
  }

  // A word where a subcommand belongs that names none is the likeliest slip: say so.
  const std::string first = argc > 1 ? argv[1] : "";
  app.failure_message([&first](const CLI::App* a, const CLI::Error& e) {
    if (a->get_subcommands().empty() && !first.empty() && first[0] != '-') {
      std::string names;
      for (const CLI::App* sub : a->get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
      }
      return "kestrel: unknown command '" + first + "' (the commands are " + names +
             "; kestrel --help)\n";
    }
    const std::string name = CommandName(*a);
    return name + ": " + e.what() + " (" + name + " --help)\n";
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? nodlog::kestrel::kExitDone : nodlog::kestrel::kExitUsage;
  }

  Invocation inv{std::cout, std::cerr, {}, nodlog::kestrel::kExitDone, "kestrel", std::nullopt};
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) inv.environment.emplace_back(*e);
  inv.command = CommandName(app);
  nodlog::kestrel::TakeTerminal(STDOUT_FILENO, inv);
  const CLI::App* given = app.get_subcommands().front();
  for (const auto& [command, run] : runs) {
    if (command == given) return nodlog::kestrel::RunCommand(run, inv);
  }
  return nodlog::kestrel::kExitUsage;  // require_subcommand(1) leaves none unnamed
}
