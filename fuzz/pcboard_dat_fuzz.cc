// PCBOARD.DAT: the USERS path, the caller-log path and its suffix.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Write(nodlog::testing::WhoBoard::NodeDir(1) + "\\PCBOARD.DAT",
              nodlog::fuzz::AsText(data, size));
  board.Run("1:ON");
  board.Run("1:OFF");
  return 0;
}
