#include "kestrel/caller_log_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kestrel/caller_log_record.h"

namespace nodlog::kestrel {
namespace {

// Reads `log` backwards into `parser`, `piece` bytes at a time, each read of the channel
// `per_read` pieces; the pieces are the same whatever `per_read`, so the parser's answer is.
CallerLogReading ReadNewestFirst(FileChannel& log, CallerLogParser& parser, size_t piece,
                                 size_t per_read) {
  CallerLogReading reading;
  int64_t start = log.Length();  // 0-based offset of the earliest byte read
  std::string bytes;
  while (!parser.Done()) {
    if (start == 0) {
      parser.AtStart();
      reading.whole = true;
      break;
    }
    const int64_t n = std::min<int64_t>(start, static_cast<int64_t>(piece * per_read));
    start -= n;
    bytes = log.Get(start + 1, static_cast<size_t>(n));
    reading.bytes_read += static_cast<int64_t>(bytes.size());
    if (bytes.size() != static_cast<size_t>(n)) {
      reading.shrank = true;
      break;
    }
    // The pieces of this read, its last first.
    const std::string_view read = bytes;
    for (size_t end = read.size(); end > 0 && !parser.Done();) {
      const size_t size = std::min(end, piece);
      parser.AddEarlier(read.substr(end - size, size));
      end -= size;
    }
  }
  reading.skipped = parser.Skipped();
  return reading;
}

}  // namespace

CallerLogReading ReadCallsNewestFirst(FileChannel& log, int node,
                                      const std::function<bool(const Call&)>& take, size_t piece) {
  CallerLogParser parser(node, take);
  return ReadNewestFirst(log, parser, piece, 1);
}

CallerLogReading ReadLogOnsNewestFirst(FileChannel& log, const LogOnTaker& take,
                                       CallerLogLineReader read, size_t piece) {
  CallerLogParser parser(take, read, read == ReadCallerLogRecord ? ReadCallerLogRecords : nullptr);
  return ReadNewestFirst(log, parser, piece, kPiecesPerRead);
}

}  // namespace nodlog::kestrel
