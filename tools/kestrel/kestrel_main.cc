// kestrel: the sysop's companion of nodlog.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "kestrel/commands.h"

extern char** environ;

namespace {

bool ColorWanted(const std::string& when) {
  if (when == "always") return true;
  if (when == "never") return false;
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && std::string(term) != "dumb";
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  CLI::App app{"kestrel: sets up, checks and shows a KestrelKit board for nodlog", "kestrel"};
  app.set_version_flag("--version", std::string("kestrel (KestrelKit) ") + KESTREL_VERSION);
  app.require_subcommand(1);

  std::string dir, config, bulletin, html, color = "auto";
  bool replace = false;

  auto* init = app.add_subcommand("init", "write Kestrel.opt, Kestrel.cfg and Kestrel.dat");
  init->add_option("DIR", dir, "the package's home directory (created when missing)")->required();
  init->add_option("--config", config, "the TOML configuration (default: standard input)");
  init->add_flag("--force", replace, "replace package files that are there already");

  auto* dump = app.add_subcommand("dump", "print the package files as TOML");
  dump->add_option("DIR", dir, "the package's home directory")->required();

  auto* show = app.add_subcommand("show", "show a bulletin as callers see it");
  show->add_option("FILE", bulletin, "the bulletin (WhoN.BLT)")->required();
  auto* html_opt = show->add_option("--html", html, "write a standalone HTML page instead");
  show->add_option("--color", color, "ANSI colours: auto, always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));

  int node = 0;
  auto* check = app.add_subcommand("check", "follow nodlog's resolution of the board");
  auto* node_opt = check->add_option("NODE", node, "check this node only");
  bool json = false;
  auto* who = app.add_subcommand("who", "who is on line on each node");
  who->add_flag("--json", json, "print JSON");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }

  if (init->parsed()) return nodlog::kestrel::RunInit(dir, config, replace, std::cout, std::cerr);
  if (dump->parsed()) return nodlog::kestrel::RunDump(dir, std::cout, std::cerr);
  if (show->parsed()) {
    std::optional<std::string> html_path;
    if (html_opt->count() > 0) html_path = html;
    return nodlog::kestrel::RunShow(bulletin, html_path, ColorWanted(color), std::cout, std::cerr);
  }
  std::vector<std::string> environment;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) environment.emplace_back(*e);
  const std::string working_dir = std::filesystem::current_path().string();
  if (check->parsed()) {
    std::optional<int> only;
    if (node_opt->count() > 0) only = node;
    return nodlog::kestrel::RunCheck(only, environment, working_dir, std::cout);
  }
  if (who->parsed()) {
    return nodlog::kestrel::RunWho(json, environment, working_dir, std::cout, std::cerr);
  }
  return 2;
}
