// kestrel: the sysop's companion of nodlog.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "kestrel/commands.h"
#include "kestrel/exit_status.h"
#include "kestrel/history_commands.h"
#include "kestrel/subcommand.h"
#include "platform/failure.h"

extern char** environ;

namespace {

using nodlog::kestrel::SubcommandAdder;

// Every subcommand, in the order --help lists them.
constexpr SubcommandAdder kSubcommands[] = {
    nodlog::kestrel::AddInitCommand,  nodlog::kestrel::AddDumpCommand,
    nodlog::kestrel::AddShowCommand,  nodlog::kestrel::AddCheckCommand,
    nodlog::kestrel::AddWhoCommand,   nodlog::kestrel::AddCallersCommand,
    nodlog::kestrel::AddStatsCommand,
};

// "kestrel who", or "kestrel" before a subcommand has been seen.
std::string CommandName(const CLI::App& app) {
  std::string name = "kestrel";
  for (const CLI::App* sub : app.get_subcommands()) name += " " + sub->get_name();
  return name;
}

// The cause of an error a command did not handle, for one line.
std::string Cause(const std::exception& e) {
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    if (!fs->path1().empty()) return fs->path1().string() + ": " + fs->code().message();
  }
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  return e.what();
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  CLI::App app{"kestrel: sets up, checks and shows a KestrelKit board for nodlog", "kestrel"};
  app.set_version_flag("--version", std::string("kestrel (KestrelKit) ") + KESTREL_VERSION);
  app.require_subcommand(1);

  nodlog::kestrel::Invocation inv{std::cout, std::cerr, {}};
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) inv.environment.emplace_back(*e);
  for (SubcommandAdder add : kSubcommands) add(app, inv);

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
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << CommandName(app) << ": " << Cause(e) << "\n";
    return nodlog::kestrel::kExitNotDone;
  } catch (const nodlog::Failure& f) {
    std::cout.flush();
    std::cerr << CommandName(app) << ": failure " << f.number << "\n";
    return nodlog::kestrel::kExitNotDone;
  }
  return inv.status;
}
