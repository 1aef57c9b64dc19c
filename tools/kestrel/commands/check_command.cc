// kestrel check: the program's own resolution of a board, line by line.
#include <CLI/CLI.hpp>

#include "kestrel/checks/board_check.h"
#include "kestrel/commands/commands.h"
#include "kestrel/reading/package_config.h"

namespace nodlog::kestrel {

void RunCheck(const CheckOptions& options, Invocation& inv) {
  Report report(inv.out);
  BoardCheck(inv.environment, inv.WorkingDir(), report).Run(options.node);
  inv.out << "\n";
  if (report.failures() == 0) {
    inv.out << "ok: a run of nodlog would succeed\n";
    return;
  }
  inv.out << "FAIL: " << report.failures() << (report.failures() == 1 ? " fault" : " faults")
          << ": a run of nodlog would not succeed\n";
  inv.status = kExitNotDone;
}

void AddCheckOptions(CLI::App& command, CheckOptions& options) {
  command
      .add_option_function<int>(
          "NODE", [&options](int node) { options.node = node; }, "check this node only")
      ->check(CLI::Range(1, kMaxNodes));
}

}  // namespace nodlog::kestrel
