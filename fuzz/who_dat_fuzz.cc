// Who.dat as found: a run reads and writes its own node's record and leaves every other
// byte of a file that holds one whole record as it was.
#include <algorithm>
#include <string>

#include "fuzz_board.h"
#include "records/who_record.h"

namespace {

constexpr const char* kWhoDat = "C:\\KESTREL\\Who.dat";

void RunAndCompare(const nodlog::fuzz::FuzzBoard& board, int node, const std::string& tail) {
  const std::string before = board.Read(kWhoDat);
  const int status = board.Run(tail);
  if (before.size() < nodlog::WhoRecord::kSize || status != 0) return;
  const std::string after = board.Read(kWhoDat);
  const size_t at = static_cast<size_t>(nodlog::WhoRecordPos(static_cast<int16_t>(node)) - 1);
  const size_t end = at + nodlog::WhoRecord::kSize;
  bool kept =
      after.size() >= std::max(before.size(), end) &&
      after.compare(0, std::min(at, before.size()), before, 0, std::min(at, before.size())) == 0;
  if (kept && before.size() > end) kept = after.compare(end, before.size() - end, before, end) == 0;
  nodlog::fuzz::Require(
      kept, tail + " changed Who.dat outside node " + std::to_string(node) + "'s record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  board.Write(kWhoDat, nodlog::fuzz::AsText(data, size));
  RunAndCompare(board, 2, "2:OFF");
  RunAndCompare(board, 1, "1:ON");
  RunAndCompare(board, 1, "1:OFF");
  return 0;
}
