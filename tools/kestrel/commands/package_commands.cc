// kestrel init and kestrel dump.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "kestrel/commands/commands.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/reading/package_files.h"

namespace nodlog::kestrel {

// Turns a TOML configuration into the files of a package, and a package back into configuration
// text. RunInit takes the text from standard input or a file, lets ParseConfig fill a
// PackageConfig, and passes what BuildPackageFiles makes of it to WritePackageFiles; RunDump goes
// the other way, through ReadPackage and FormatConfig. Failures leave both as CommandError, while
// notes go out through inv.Say and stop nothing.
void RunInit(const InitOptions& options, Invocation& inv) {
  const std::string& config_path = options.config;
  std::string text;
  std::string source;
  std::filesystem::path base;
  bool too_big = false;
  if (config_path.empty() || config_path == "-") {
    // Without this a bare "kestrel init" at a terminal would wait silently for typing. An explicit
    // "-" passes the test and reads from the terminal.
    if (config_path.empty() && isatty(STDIN_FILENO)) {
      throw CommandError{
          "give the configuration with --config FILE (or on standard input); \"kestrel dump\" "
          "of an installation shows the form"};
    }
    text = ReadStandardInput(kMaxConfigSize);
    too_big = text.size() > kMaxConfigSize;
    source = "(standard input)";
    base = std::filesystem::current_path();
  } else {
    HostFile file = ReadRegularFile(config_path, kMaxConfigSize);
    if (!file.ok) throw CommandError{config_path + ": " + file.error};
    text = std::move(file.bytes);
    // Judged by the size reported with the file, not by the length of the text in hand.
    too_big = file.size > kMaxConfigSize;
    source = config_path;
    // For "conf/k.toml" given in /srv the base is /srv/conf, whereas standard input has only the
    // current directory.
    base = std::filesystem::absolute(config_path).parent_path();
  }
  if (too_big) {
    throw CommandError{source + ": more than " + std::to_string(kMaxConfigSize) +
                       " bytes; a configuration is at most that\nNothing was written."};
  }
  PackageConfig config;
  std::string error;
  const PathMap drives(inv.environment, inv.WorkingDir());
  // The order matters: nothing is built or written unless the whole text has parsed. Whichever of
  // the two fails leaves its reason in `error`.
  if (!ParseConfig(text, source, base, config, error, &drives) ||
      !WritePackageFiles(options.dir, BuildPackageFiles(config), options.replace, error)) {
    throw CommandError{error + "\nNothing was written."};
  }
  inv.out << "Wrote Kestrel.opt, Kestrel.cfg (" << config.pcboard_dirs.size()
          << (config.pcboard_dirs.size() == 1 ? " node" : " nodes") << ") and Kestrel.dat ("
          << (config.default_messages ? "the default messages" : "your messages") << ") in "
          << options.dir << "\n";
  for (const auto& n : config.notes) inv.Say("note: " + n);
}

void RunDump(const DumpOptions& options, Invocation& inv) {
  PackageConfig config;
  std::vector<std::string> notes;
  std::string error;
  if (!ReadPackage(options.dir, config, notes, error)) throw CommandError{error};
  for (const auto& n : notes) inv.Say("note: " + n);
  // The path is tidied as text, without following links: "./a/../pkg" in /srv becomes /srv/pkg.
  inv.out << FormatConfig(config,
                          std::filesystem::absolute(options.dir).lexically_normal().string());
}

void AddInitOptions(CLI::App& command, InitOptions& options) {
  command.add_option("DIR", options.dir, "the package's home directory (created when missing)")
      ->required();
  // The validator returns an error text, and an empty one accepts: "-" passes without being looked
  // up as a file.
  command
      .add_option("--config", options.config, "the TOML configuration (default: standard input)")
      ->check(CLI::Validator(
          [](std::string& path) { return path == "-" ? std::string() : CLI::ExistingFile(path); },
          "FILE"));
  command.add_flag("--force", options.replace, "replace package files that are there already");
}

void AddDumpOptions(CLI::App& command, DumpOptions& options) {
  command.add_option("DIR", options.dir, "the package's home directory")->required();
}

}  // namespace nodlog::kestrel
