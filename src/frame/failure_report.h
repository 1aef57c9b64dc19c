#ifndef NODLOG_FRAME_FAILURE_REPORT_H_
#define NODLOG_FRAME_FAILURE_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/program.h"
#include "platform/platform.h"

namespace nodlog {

// "Error Code 0:<where>": the 0 is a reserved field that is always 0. The log and the
// retry window put two blanks before it.
std::string CodeLine(int16_t where);

// The file a report names, chosen from FileCode: 1 Kestrel.dat, 3 PCBOARD.DAT of the node,
// 4 Kestrel.cfg, 5 Kestrel.opt, anything else "????????.???".
std::string ErrorFileName(const Program& prog);

// The log's stamp line "MM-DD-YY (HH:MM) KestrelKit v1.0" from the platform's date
// ("MM-DD-YYYY") and time ("HH:MM:SS").
std::string StampLine(std::string_view date, std::string_view time);

// The two lines of a report of a failure other than permission denied: the first goes to
// the screen and the log, the second to the screen only.
struct ReportLines {
  std::string first;
  std::string second;
};
ReportLines ReportLinesFor(int16_t number, TrapGroup copy, int16_t where,
                           const std::string& file_name, const MemoryFigures& memory);

}  // namespace nodlog

#endif  // NODLOG_FRAME_FAILURE_REPORT_H_
