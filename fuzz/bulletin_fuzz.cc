// The node's bulletin as found: its lines are counted against the limit (here 40) and the
// run either appends to it or starts it afresh with the header.
#include <string>

#include "fuzz_board.h"

namespace {

void RunAndCompare(const nodlog::fuzz::FuzzBoard& board, const std::string& tail) {
  const std::string path = nodlog::testing::WhoBoard::BulletinFile(1);
  const std::string before = board.Read(path);
  if (board.Run(tail) != 0) return;
  const std::string after = board.Read(path);
  nodlog::fuzz::Require(after.rfind(before, 0) == 0 || after.rfind("@X0F@CLS@@PON@\r\n", 0) == 0,
                        tail + " neither appended to the bulletin nor started it afresh");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board(3, 40);
  board.Write(nodlog::testing::WhoBoard::BulletinFile(1), nodlog::fuzz::AsText(data, size));
  RunAndCompare(board, "1:ON");
  RunAndCompare(board, "1:OFF");
  return 0;
}
