#include "kestrel/reading/caller_log_reader.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

#include "kestrel/reading/caller_log_record.h"

namespace nodlog::kestrel {
namespace {

// Reads `log` backwards into `parser`, `piece` bytes at a time, each read of the channel
// `per_read` pieces; the pieces are the same whatever `per_read`, so the parser's answer is.
CallerLogReading ReadNewestFirst(FileChannel& log, CallerLogParser& parser, size_t piece,
                                 size_t per_read) {
  CallerLogReading reading;
  int64_t start = log.Length();  // 0-based offset of the earliest byte read
  // One buffer for every read, as large as a read and no larger than the log; the parser
  // copies nothing out of it but a line across two reads.
  const size_t most =
      static_cast<size_t>(std::min<int64_t>(start, static_cast<int64_t>(piece * per_read)));
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(most);
  while (!parser.Done()) {
    if (start == 0) {
      parser.AtStart();
      reading.whole = true;
      break;
    }
    const int64_t n = std::min<int64_t>(start, static_cast<int64_t>(most));
    start -= n;
    const size_t got =
        log.GetInto(start + 1, std::span<char>(buffer.get(), static_cast<size_t>(n)));
    reading.bytes_read += static_cast<int64_t>(got);
    if (got != static_cast<size_t>(n)) {
      reading.shrank = true;
      break;
    }
    // The pieces of this read, its last first.
    const std::string_view read(buffer.get(), got);
    for (size_t end = read.size(); end > 0 && !parser.Done();) {
      const size_t size = std::min(end, piece);
      parser.AddEarlier(read.substr(end - size, size));
      end -= size;
    }
  }
  reading.skipped = parser.Skipped();
  reading.unknown_details = parser.UnknownDetails();
  reading.first_unknown = parser.FirstUnknownDetails();
  return reading;
}

}  // namespace

CallerLogReading ReadCallsNewestFirst(FileChannel& log, int node,
                                      const std::function<bool(const Call&)>& take, size_t piece) {
  CallerLogParser parser(node, take);
  return ReadNewestFirst(log, parser, piece, 1);
}

CallerLogReading ReadLogOnsNewestFirst(FileChannel& log, const LogOnTaker& take,
                                       CallerLogLineReader read, size_t piece, DetailKinds wanted) {
  CallerLogParser parser(take, read, read == ReadCallerLogRecord ? ReadCallerLogRecords : nullptr,
                         wanted);
  return ReadNewestFirst(log, parser, piece, kPiecesPerRead);
}

}  // namespace nodlog::kestrel
