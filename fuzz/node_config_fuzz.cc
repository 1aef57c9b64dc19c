// Kestrel.cfg: the node's record and the node count.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::RunWithFile("C:\\KESTREL\\Kestrel.cfg", nodlog::fuzz::AsText(data, size),
                            {"1:ON", "2:OFF"});
  return 0;
}
