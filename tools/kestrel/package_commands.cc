// kestrel init and kestrel dump.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "kestrel/commands.h"
#include "kestrel/host_access.h"
#include "kestrel/package_config.h"
#include "kestrel/package_files.h"

namespace nodlog::kestrel {

int RunInit(const std::string& dir, const std::string& config_path, bool replace, std::ostream& out,
            std::ostream& err) {
  std::string text;
  std::string source;
  std::filesystem::path base;
  bool too_big = false;
  if (config_path.empty() || config_path == "-") {
    if (config_path.empty() && isatty(STDIN_FILENO)) {
      err << "kestrel init: give the configuration with --config FILE (or on standard "
             "input); \"kestrel dump\" of an installation shows the form\n";
      return kExitNotDone;
    }
    text = ReadStandardInput(kMaxConfigSize);
    too_big = text.size() > kMaxConfigSize;
    source = "(standard input)";
    base = std::filesystem::current_path();
  } else {
    HostFile file = ReadRegularFile(config_path, kMaxConfigSize);
    if (!file.ok) {
      err << "kestrel init: " << config_path << ": " << file.error << "\n";
      return kExitNotDone;
    }
    text = std::move(file.bytes);
    too_big = file.size > kMaxConfigSize;
    source = config_path;
    base = std::filesystem::absolute(config_path).parent_path();
  }
  if (too_big) {
    err << "kestrel init: " << source << ": more than " << kMaxConfigSize
        << " bytes; a configuration is at most that\nNothing was written.\n";
    return kExitNotDone;
  }
  PackageConfig config;
  std::string error;
  if (!ParseConfig(text, source, base, config, error)) {
    err << "kestrel init: " << error << "\nNothing was written.\n";
    return kExitNotDone;
  }
  if (!WritePackageFiles(dir, BuildPackageFiles(config), replace, error)) {
    err << "kestrel init: " << error << "\nNothing was written.\n";
    return kExitNotDone;
  }
  out << "Wrote Kestrel.opt, Kestrel.cfg (" << config.pcboard_dirs.size()
      << (config.pcboard_dirs.size() == 1 ? " node" : " nodes") << ") and Kestrel.dat ("
      << (config.default_messages ? "the default messages" : "your messages") << ") in " << dir
      << "\n";
  return kExitDone;
}

int RunDump(const std::string& dir, std::ostream& out, std::ostream& err) {
  PackageConfig config;
  std::vector<std::string> notes;
  std::string error;
  if (!ReadPackage(dir, config, notes, error)) {
    err << "kestrel dump: " << error << "\n";
    return kExitNotDone;
  }
  for (const auto& n : notes) err << "kestrel dump: note: " << n << "\n";
  out << FormatConfig(config, std::filesystem::absolute(dir).lexically_normal().string());
  return kExitDone;
}

void AddInitCommand(CLI::App& app, Invocation& inv) {
  struct Options {
    std::string dir, config;
    bool replace = false;
  };
  auto o = std::make_shared<Options>();
  auto* init = app.add_subcommand("init", "write Kestrel.opt, Kestrel.cfg and Kestrel.dat");
  init->add_option("DIR", o->dir, "the package's home directory (created when missing)")
      ->required();
  init->add_option("--config", o->config, "the TOML configuration (default: standard input)")
      ->check(CLI::Validator(
          [](std::string& path) { return path == "-" ? std::string() : CLI::ExistingFile(path); },
          "FILE"));
  init->add_flag("--force", o->replace, "replace package files that are there already");
  init->callback(
      [o, &inv] { inv.status = RunInit(o->dir, o->config, o->replace, inv.out, inv.err); });
}

void AddDumpCommand(CLI::App& app, Invocation& inv) {
  auto dir = std::make_shared<std::string>();
  auto* dump = app.add_subcommand("dump", "print the package files as TOML");
  dump->add_option("DIR", *dir, "the package's home directory")->required();
  dump->callback([dir, &inv] { inv.status = RunDump(*dir, inv.out, inv.err); });
}

}  // namespace nodlog::kestrel
