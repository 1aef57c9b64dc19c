// The node's caller log, read on a log-off of the caller who logged on.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Run("1:ON");
  board.Write(nodlog::testing::WhoBoard::CallerLog(1), nodlog::fuzz::AsText(data, size));
  board.Run("1:OFF");
  return 0;
}
