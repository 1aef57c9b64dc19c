#include "frame/failure_report.h"

#include "frame/file_code.h"
#include "records/package_names.h"
#include "support/strings.h"

namespace nodlog {

std::string CodeLine(int16_t where) { return "Error Code 0:" + std::to_string(where); }

namespace {

std::string AnnouncedFileName(const Program& prog) {
  switch (prog.FileCode) {
    case file_code::kMessageFile:
      return Trim(prog.HomeDir) + package_file::kMessages;
    case file_code::kPcboardDat:
      return Trim(prog.NodeConfig.PcboardDir) + "\\PCBoard.dat";
    case file_code::kNodeConfig:
      return Trim(prog.HomeDir) + package_file::kNodeConfig;
    case file_code::kOptions:
      return Trim(prog.HomeDir) + package_file::kOptions;
    default:
      return "????????.???";
  }
}

}  // namespace

std::string ErrorFileName(const Program& prog, const std::string& failed_path) {
  std::string announced = AnnouncedFileName(prog);
  if (failed_path.empty() || UpperCase(failed_path) == UpperCase(announced)) return announced;
  return failed_path;
}

bool ReportNamesFile(int16_t number) {
  switch (number) {
    case failure::kBadFileNameOrNumber:
    case failure::kFileNotFound:
    case failure::kBadFileName:
    case failure::kPathFileAccessError:
    case failure::kPathNotFound:
      return true;
    default:
      return false;
  }
}

std::string StampLine(std::string_view date, std::string_view time) {
  // date "MM-DD-YYYY", time "HH:MM:SS"; the seconds are dropped.
  std::string stamp;
  stamp += date.substr(0, 6);
  stamp += date.size() >= 10 ? date.substr(8, 2) : std::string_view("00");
  stamp += " (";
  stamp += time.substr(0, 5);
  stamp += ") KestrelKit v1.0";
  return stamp;
}

ReportLines ReportLinesFor(int16_t number, TrapGroup copy, int16_t where,
                           const std::string& file_name, const MemoryFigures& memory) {
  const std::string code = CodeLine(where);
  switch (number) {
    case failure::kOutOfMemory:
      return {"Out of memory", "Str=" + std::to_string(memory.string_space / 1024) +
                                   "*Left=" + std::to_string(memory.free_memory / 1024) +
                                   "*Stack=" + std::to_string(memory.free_stack)};
    case failure::kBadFileNameOrNumber:
    case failure::kFileNotFound:
      return {"File not found:", file_name};
    case failure::kDeviceIoError:
      return {"Device i/o error", code};
    case failure::kDiskFull:
      return {"Disk full", code};
    case failure::kBadFileName:
      return {"Bad file name: ", file_name};
    case failure::kTooManyFiles:
      return {copy == TrapGroup::kFrontEnd ? "Too many files open" : "Too many files", code};
    case failure::kDeviceUnavailable:
      return {"Device unavailable", ""};
    case failure::kCommBufferOverflow:
      return {"Communication-buffer overflow", ""};
    case failure::kDiskNotReady:
      return {"Disk not ready", code};
    case failure::kDiskMediaError:
      return {"Disk-media error", code};
    case failure::kPathFileAccessError:
    case failure::kPathNotFound:
      return {"Path/file access error opening:", file_name};
    default:
      // Two blanks after "=", as the report has always read.
      return {"Misc Error =  " + std::to_string(number), code};
  }
}

std::string ReportInOneLine(const std::string& first, const std::string& second) {
  std::string a = Trim(first);
  const std::string b = Trim(second);
  if (b.empty()) return a;
  return a + (!a.empty() && a.back() == ':' ? " " : ", ") + b;
}

std::string ReportEndLine(int16_t number, const ReportLines& lines, const std::string& file_name,
                          const std::string& cause) {
  std::string line = ReportInOneLine(lines.first, lines.second);
  if (!file_name.empty() && !ReportNamesFile(number)) line += " on " + file_name;
  if (!cause.empty()) line += ": " + cause;
  return line;
}

}  // namespace nodlog
