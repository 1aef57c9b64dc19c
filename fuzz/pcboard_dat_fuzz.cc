// PCBOARD.DAT: the USERS path, the caller-log path and its suffix.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::RunWithFile(nodlog::testing::WhoBoard::NodeDir(1) + "\\PCBOARD.DAT",
                            nodlog::fuzz::AsText(data, size), {"1:ON", "1:OFF"});
  return 0;
}
