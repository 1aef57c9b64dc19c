#ifndef NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_RECORD_H_
#define NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_RECORD_H_

#include <string_view>

#include "kestrel/reading/caller_log_parser.h"

namespace nodlog::kestrel {

// One line of a caller log read as ReadCallerLogLine reads it (a CallerLogLineReader), but
// PCBoard's own records, 62 characters and CR, read at their fixed places first:
//   "**************************************************************"  the rule
//   "      Minutes Used: 15"                                 six blanks, then a detail
//   "03-06-94 (14:35) ..."                                   the date at 0, the time at 9,
//                                                            a log-on or an end from 17
// Any line that is not plainly one of these is read by ReadCallerLogLine.
void ReadCallerLogRecord(std::string_view line, CallerLogLine& read);
// The records reader (a CallerLogRecordsReader) that reads each record as ReadCallerLogRecord
// does, in one loop.
size_t ReadCallerLogRecords(std::string_view bytes, CallerLogParser& parser);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_RECORD_H_
