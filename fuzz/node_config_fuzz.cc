// Kestrel.cfg: the node's record and the node count.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Write("C:\\KESTREL\\Kestrel.cfg", nodlog::fuzz::AsText(data, size));
  board.Run("1:ON");
  board.Run("2:OFF");
  return 0;
}
