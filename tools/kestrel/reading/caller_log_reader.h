#ifndef NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_READER_H_
#define NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestrel/reading/caller_log_parser.h"
#include "platform/platform.h"

namespace nodlog::kestrel {

struct CallerLogReading {
  int64_t skipped = 0;          // lines not understood, of those read
  int64_t bytes_read = 0;       // of the log, from its end
  bool whole = false;           // the log was read to its start
  bool shrank = false;          // the log grew shorter while it was read; reading stopped there
  int64_t unknown_details = 0;  // detail lines of no known form, of those read
  std::vector<std::string> first_unknown;  // the earliest of them read (trimmed), in order
};

// The pieces the log is handed to the parser in, unless a reader says otherwise.
inline constexpr size_t kLogPiece = 64 * 1024;

// Reads the caller log open on `log` backwards, `piece` bytes at a time, and hands its calls
// to `take` newest first until `take` returns false or the log's start is reached; only as
// much of the log is read as that needs. Only the bytes there when it starts count, so a log
// being written is read up to its last whole line. Failures of the channel pass through.
CallerLogReading ReadCallsNewestFirst(FileChannel& log, int node,
                                      const std::function<bool(const Call&)>& take,
                                      size_t piece = kLogPiece);

// How many pieces ReadLogOnsNewestFirst reads from the channel at once.
inline constexpr size_t kPiecesPerRead = 16;
// The same for a reader that needs only the log-on line of each call and its minutes (see
// LogOnTaker), its lines read by `read`. The whole log is mostly wanted: it is read
// kPiecesPerRead pieces at a time (more than the calls wanted may need), still handed to the
// parser piece by piece, so that the calls and the lines skipped are those that
// ReadCallsNewestFirst gives. Only the details of the kinds `wanted` are read into the calls'
// activity, and those of no known form counted only when kUnknown is among them.
CallerLogReading ReadLogOnsNewestFirst(FileChannel& log, const LogOnTaker& take,
                                       CallerLogLineReader read, size_t piece = kLogPiece,
                                       DetailKinds wanted = kEveryDetail);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_READER_H_
