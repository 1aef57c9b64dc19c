// The command tail, as PCBoard passes it: the node argument and the action.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Run(std::string(nodlog::fuzz::AsText(data, size)));
  return 0;
}
