#include "kestrel/caller_log_reader.h"

#include <algorithm>
#include <string>

namespace nodlog::kestrel {

CallerLogReading ReadCallsNewestFirst(FileChannel& log, int node,
                                      const std::function<bool(const Call&)>& take, size_t piece) {
  CallerLogReading reading;
  CallerLogParser parser(node, take);
  int64_t start = log.Length();  // 0-based offset of the earliest byte read
  while (!parser.Done()) {
    if (start == 0) {
      parser.AtStart();
      reading.whole = true;
      break;
    }
    const int64_t n = std::min<int64_t>(start, static_cast<int64_t>(piece));
    start -= n;
    const std::string bytes = log.Get(start + 1, static_cast<size_t>(n));
    reading.bytes_read += static_cast<int64_t>(bytes.size());
    if (bytes.size() != static_cast<size_t>(n)) {
      reading.shrank = true;
      break;
    }
    parser.AddEarlier(bytes);
  }
  reading.skipped = parser.Skipped();
  return reading;
}

}  // namespace nodlog::kestrel
