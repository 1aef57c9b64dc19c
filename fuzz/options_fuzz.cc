// Kestrel.opt, read at start-up and by every run.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Write("C:\\KESTREL\\Kestrel.opt", nodlog::fuzz::AsText(data, size));
  board.Run("1:ON");
  board.Run("1:OFF");
  return 0;
}
