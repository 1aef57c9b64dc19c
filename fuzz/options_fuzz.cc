// Kestrel.opt, read at start-up and by every run.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::RunWithFile("C:\\KESTREL\\Kestrel.opt", nodlog::fuzz::AsText(data, size),
                            {"1:ON", "1:OFF"});
  return 0;
}
