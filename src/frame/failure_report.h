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

// The file a report names. `failed_path` is the DOS path of the file whose operation
// failed, as the program built it, empty when the failure concerns no file. When it is
// the file FileCode announces (names compared without regard to case), or empty, the
// name is the announced one: 1 the trimmed HomeDir + "Kestrel.dat", 3 the trimmed
// PcboardDir + "\PCBoard.dat", 4 HomeDir + "Kestrel.cfg", 5 HomeDir + "Kestrel.opt",
// anything else "????????.???". Any other file is named by `failed_path` itself.
std::string ErrorFileName(const Program& prog, const std::string& failed_path);

// True for the failures whose second report line is the file name (52, 53, 64, 75, 76).
bool ReportNamesFile(int16_t number);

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

// The two lines of a report as one: "Path/file access error opening: C:\PCB\BLT\Who3.BLT",
// "Disk full, Error Code 0:1"; the first alone when the second is empty.
std::string ReportInOneLine(const std::string& first, const std::string& second);

// The standard-error line of a run that failure `number` ended after its report `lines`:
// the report in one line; then, when the report does not name it, the file the failure
// concerns (` on C:\PCB\BLT\Who3.BLT`; `file_name` empty for none); then what the host
// refused (`: read-only file system`; `cause` empty for nothing to add).
std::string ReportEndLine(int16_t number, const ReportLines& lines, const std::string& file_name,
                          const std::string& cause);

}  // namespace nodlog

#endif  // NODLOG_FRAME_FAILURE_REPORT_H_
