// kestrel's TOML configuration: what ParseConfig accepts, FormatConfig writes back to the
// same configuration, and what init writes, dump reads.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_board.h"
#include "kestrel/commands/commands.h"
#include "kestrel/reading/package_config.h"
#include "messages/message_text.h"

namespace {

bool Same(const nodlog::kestrel::PackageConfig& a, const nodlog::kestrel::PackageConfig& b) {
  return a.options.Serialize() == b.options.Serialize() && a.pcboard_dirs == b.pcboard_dirs &&
         a.messages == b.messages && a.default_messages == b.default_messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nodlog::fuzz::Require;
  nodlog::testing::WhoBoard board(1);  // a temporary directory, and its messages.txt
  const std::filesystem::path dir = board.root / "site";
  std::filesystem::create_directories(dir);
  const std::string_view messages = nodlog::DefaultMessageText();
  std::ofstream(dir / "messages.txt", std::ios::binary)
      .write(messages.data(), static_cast<std::streamsize>(messages.size()));
  const std::string_view text = nodlog::fuzz::AsText(data, size);

  nodlog::kestrel::PackageConfig config;
  std::string error;
  if (nodlog::kestrel::ParseConfig(text, "site.toml", dir, config, error)) {
    nodlog::kestrel::PackageConfig again;
    const std::string formatted = nodlog::kestrel::FormatConfig(config, "site.toml");
    Require(nodlog::kestrel::ParseConfig(formatted, "formatted.toml", dir, again, error),
            "the formatted configuration does not read back: " + error);
    Require(Same(config, again), "the formatted configuration reads back differently");
  }

  const std::filesystem::path toml = dir / "site.toml";
  std::ofstream(toml, std::ios::binary).write(text.data(), static_cast<std::streamsize>(size));
  const std::filesystem::path package = board.root / "package";
  std::filesystem::create_directories(package);
  using nodlog::kestrel::Invocation;
  std::ostringstream out, err;
  Invocation init{out, err, {}, 0, "kestrel init", {}};
  const nodlog::kestrel::InitOptions init_options{package.string(), toml.string(), true};
  if (nodlog::kestrel::RunCommand([&](Invocation& inv) { RunInit(init_options, inv); }, init) ==
      0) {
    std::ostringstream dumped, dump_err;
    Invocation dump{dumped, dump_err, {}, 0, "kestrel dump", {}};
    const nodlog::kestrel::DumpOptions dump_options{package.string()};
    Require(nodlog::kestrel::RunCommand([&](Invocation& inv) { RunDump(dump_options, inv); },
                                        dump) == 0,
            "init wrote package files that dump refuses: " + dump_err.str());
  }
  return 0;
}
