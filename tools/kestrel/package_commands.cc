// kestrel init and kestrel dump.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "kestrel/commands.h"
#include "kestrel/package_config.h"
#include "kestrel/package_files.h"

namespace nodlog::kestrel {

int RunInit(const std::string& dir, const std::string& config_path, bool replace, std::ostream& out,
            std::ostream& err) {
  std::string text;
  std::string source;
  std::filesystem::path base;
  if (config_path.empty() || config_path == "-") {
    if (config_path.empty() && isatty(STDIN_FILENO)) {
      err << "kestrel init: give the configuration with --config FILE (or on standard "
             "input); \"kestrel dump\" of an installation shows the form\n";
      return 1;
    }
    std::stringstream s;
    s << std::cin.rdbuf();
    text = s.str();
    source = "(standard input)";
    base = std::filesystem::current_path();
  } else {
    std::ifstream in(config_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!in || std::filesystem::is_directory(config_path)) {
      err << "kestrel init: " << config_path << ": cannot be read\n";
      return 1;
    }
    text = s.str();
    source = config_path;
    base = std::filesystem::absolute(config_path).parent_path();
  }
  PackageConfig config;
  std::string error;
  if (!ParseConfig(text, source, base, config, error)) {
    err << "kestrel init: " << error << "\nNothing was written.\n";
    return 1;
  }
  const std::string& bulletin_dir = config.options.BulletinDir;
  size_t end = bulletin_dir.find_last_not_of(' ');
  if (end != std::string::npos && bulletin_dir[end] != '\\' && bulletin_dir[end] != '/') {
    err << "kestrel init: note: options.bulletin_dir does not end in a backslash, so the "
           "bulletin names are glued to its last name ("
        << bulletin_dir.substr(0, end + 1) << "Who1.BLT)\n";
  }
  if (!WritePackageFiles(dir, BuildPackageFiles(config), replace, error)) {
    err << "kestrel init: " << error << "\nNothing was written.\n";
    return 1;
  }
  out << "Wrote Kestrel.opt, Kestrel.cfg (" << config.pcboard_dirs.size()
      << (config.pcboard_dirs.size() == 1 ? " node" : " nodes") << ") and Kestrel.dat ("
      << (config.default_messages ? "the default messages" : "your messages") << ") in " << dir
      << "\n";
  return 0;
}

int RunDump(const std::string& dir, std::ostream& out, std::ostream& err) {
  PackageConfig config;
  std::vector<std::string> notes;
  std::string error;
  if (!ReadPackage(dir, config, notes, error)) {
    err << "kestrel dump: " << error << "\n";
    return 1;
  }
  for (const auto& n : notes) err << "kestrel dump: note: " << n << "\n";
  out << FormatConfig(config, std::filesystem::absolute(dir).lexically_normal().string());
  return 0;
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
