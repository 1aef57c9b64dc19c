// kestrel check: the program's own resolution of a board, line by line.
#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "kestrel/checks/board_check.h"
#include "kestrel/commands/commands.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/views/text_table.h"

namespace nodlog::kestrel {

namespace {

// The report for a terminal `width` columns wide: a line longer than that goes on in lines
// of its own under its text; with `color`, FAIL is red and warn yellow.
std::string ForTerminal(const std::string& report, size_t width, bool color) {
  constexpr size_t kIndent = 8;  // "  FAIL  "
  std::string out;
  size_t start = 0;
  for (size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = report.substr(start, end - start);
    if (line.size() < kIndent) {
      out += line + "\n";
      continue;
    }
    std::string mark = line.substr(0, kIndent);
    if (color && mark == "  FAIL  ") mark = "  \x1b[1;31mFAIL\x1b[0m  ";
    if (color && mark == "  warn  ") mark = "  \x1b[33mwarn\x1b[0m  ";
    const std::vector<std::string> lines =
        WrapText(line.substr(kIndent), width > kIndent + 8 ? width - kIndent : 0, 2);
    for (size_t i = 0; i < lines.size(); ++i) {
      out += (i == 0 ? mark : std::string(kIndent, ' ')) + lines[i] + "\n";
    }
  }
  return out;
}

}  // namespace

void RunCheck(const CheckOptions& options, Invocation& inv) {
  std::ostringstream lines;
  Report report(lines);
  BoardCheck(inv.environment, inv.WorkingDir(), report).Run(options.node);
  inv.out << (inv.terminal_columns == 0 && !inv.color
                  ? lines.str()
                  : ForTerminal(lines.str(), inv.terminal_columns, inv.color))
          << "\n";
  if (report.failures() == 0) {
    inv.out << "ok: a run of nodlog would succeed\n";
    return;
  }
  inv.out << (inv.color ? "\x1b[1;31mFAIL\x1b[0m: " : "FAIL: ") << report.failures()
          << (report.failures() == 1 ? " fault" : " faults")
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
