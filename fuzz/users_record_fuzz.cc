// The USERS file: node 1 has record 2 on line, node 2 record 3.
#include "fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::RunWithFile(nodlog::testing::WhoBoard::kUsersPath, nodlog::fuzz::AsText(data, size),
                            {"1:ON", "2:ON", "1:OFF"});
  return 0;
}
