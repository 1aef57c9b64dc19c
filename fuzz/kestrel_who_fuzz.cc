// kestrel who: Who.dat as found, shown as a table and as JSON that parses.
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz_board.h"
#include "kestrel/commands/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board(3);
  board.Write("C:\\KESTREL\\Who.dat", nodlog::fuzz::AsText(data, size));
  const auto environment = board.who.board.Environment("C:\\KESTREL");
  const std::string cwd = board.who.board.DriveC().string();

  using nodlog::kestrel::Invocation;
  using nodlog::kestrel::WhoOptions;
  std::ostringstream table, json, err;
  Invocation as_table{table, err, environment, 0, "kestrel who", cwd};
  nodlog::kestrel::RunCommand([](Invocation& inv) { RunWho(WhoOptions{}, inv); }, as_table);
  Invocation as_json{json, err, environment, 0, "kestrel who", cwd};
  if (nodlog::kestrel::RunCommand(
          [](Invocation& inv) {
            WhoOptions options;
            options.json = true;
            RunWho(options, inv);
          },
          as_json) == 0) {
    nodlog::fuzz::Require(nlohmann::json::accept(json.str()), "who --json is not JSON");
  }
  return 0;
}
