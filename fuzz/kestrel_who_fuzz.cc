// kestrel who: Who.dat as found, shown as a table and as JSON that parses.
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz_board.h"
#include "kestrel/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board(3);
  board.Write("C:\\KESTREL\\Who.dat", nodlog::fuzz::AsText(data, size));
  const auto environment = board.who.board.Environment("C:\\KESTREL");
  const std::string cwd = board.who.board.DriveC().string();

  std::ostringstream table, json, err;
  nodlog::kestrel::RunWho(false, environment, cwd, table, err);
  if (nodlog::kestrel::RunWho(true, environment, cwd, json, err) == 0) {
    nodlog::fuzz::Require(nlohmann::json::accept(json.str()), "who --json is not JSON");
  }
  return 0;
}
