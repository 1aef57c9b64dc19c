#include "kestrel/history_cli.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/history_commands.h"

extern char** environ;

namespace nodlog::kestrel {
namespace {

std::vector<std::string> Environment() {
  std::vector<std::string> environment;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) environment.emplace_back(*e);
  return environment;
}

// --since / --until: a day as MM-DD-YYYY or YYYY-MM-DD.
void AddDate(CLI::App& command, const std::string& name, std::optional<CallDate>& date,
             const std::string& what) {
  command
      .add_option_function<std::string>(
          name, [&date](const std::string& text) { date = ParseDateOption(text); }, what)
      ->type_name("DATE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return ParseDateOption(text) ? "" : text + " is not a day (MM-DD-YYYY or YYYY-MM-DD)";
          },
          ""));
}

// The choice of calls both commands share.
void AddQuery(CLI::App& command, HistoryQuery& query) {
  command
      .add_option_function<int>(
          "--node", [&query](int n) { query.node = n; }, "this node's caller log only")
      ->type_name("N");
  command.add_option("--hide", query.hide, "leave out this caller's calls (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  command.add_flag("--sysop", query.with_sysop,
                   "take the sysop's calls too (USERS record 1, hidden as in the bulletins)");
}

}  // namespace

void AddHistoryCommands(CLI::App& app, int& status) {
  auto callers_options = std::make_shared<CallersOptions>();
  callers_options->query.last = 20;
  auto* callers = app.add_subcommand("callers", "the board's last callers, newest first");
  callers
      ->add_option_function<size_t>(
          "--last", [o = callers_options.get()](size_t n) { o->query.last = n; },
          "the newest N calls (default 20)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  AddDate(*callers, "--since", callers_options->query.since, "calls on this day or later");
  AddQuery(*callers, callers_options->query);
  auto* json =
      callers->add_flag("--json", callers_options->json, "one JSON object per call, a line each");
  callers
      ->add_option_function<std::string>(
          "--html", [o = callers_options.get()](const std::string& p) { o->html_path = p; },
          "write the list as an HTML page instead")
      ->type_name("FILE")
      ->excludes(json);
  callers->callback([callers_options, &status] {
    status = RunCallers(*callers_options, Environment(), std::filesystem::current_path().string(),
                        std::cout, std::cerr);
  });

  auto stats_options = std::make_shared<StatsOptions>();
  auto* stats =
      app.add_subcommand("stats", "calls per day, per hour and per node, and the busiest callers");
  AddDate(*stats, "--since", stats_options->query.since, "calls on this day or later");
  AddDate(*stats, "--until", stats_options->query.until, "calls on this day or earlier");
  AddQuery(*stats, stats_options->query);
  stats
      ->add_option_function<std::string>(
          "--html", [o = stats_options.get()](const std::string& p) { o->html_path = p; },
          "write a page of SVG bar charts instead")
      ->type_name("FILE");
  stats->callback([stats_options, &status] {
    status = RunStats(*stats_options, Environment(), std::filesystem::current_path().string(),
                      std::cout, std::cerr);
  });
}

}  // namespace nodlog::kestrel
