#include "kestrel/reading/pcboard_dat_lines.h"

namespace nodlog::kestrel {

int ReadPcboardDatLines(Platform& platform, const std::string& dos, int count, PcboardDat& dat) {
  int lines = 0;
  try {
    auto in = platform.Open(dos, FileMode::kInput, FileAccess::kRead);
    while (lines < count && !in->AtEnd()) {
      const std::string text = in->ReadLine();
      dat.TakeLine(++lines, text);
    }
  } catch (const Failure&) {
    // A file that ends early or cannot be read is told by the count of lines read.
  }
  return lines;
}

}  // namespace nodlog::kestrel
