// PCBOARD.SYS: the caller on line (time on, speed, name, USERS record number).
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::RunWithFile(nodlog::testing::WhoBoard::NodeDir(1) + "\\PCBOARD.SYS",
                            nodlog::fuzz::AsText(data, size), {"1:ON", "1:OFF"});
  return 0;
}
