#ifndef NODLOG_RECORDS_PCBOARD_DAT_H_
#define NODLOG_RECORDS_PCBOARD_DAT_H_

#include <string>
#include <string_view>

namespace nodlog {

// PCBOARD.DAT: CR LF text. The run reads its first kLinesRead lines and keeps three.
namespace pcboard_dat {
inline constexpr int kLinesRead = 100;
inline constexpr int kUsersPathLine = 29;        // full path of the USERS file
inline constexpr int kCallerLogPathLine = 30;    // the node's caller log, before the suffix
inline constexpr int kCallerLogSuffixLine = 91;  // appended to line 30 when its value is > 0
}  // namespace pcboard_dat

// What PCBOARD.DAT says for the run: its three lines, each trimmed.
struct PcboardDat {
  std::string UsersPath;
  std::string CallerLogPath;  // line 30 alone
  std::string CallerLogSuffix;

  // Keeps `text`, trimmed, when `line` (from 1) is one of the three.
  void TakeLine(int line, std::string_view text);
  // The caller log's path: line 30 with the suffix glued on.
  std::string CallerLog() const;
};

// `name` in the node's PCBoard directory: the trimmed directory, a backslash, the name
// ("pcboard.dat", "pcboard.sys").
std::string PcboardFilePath(std::string_view pcboard_dir, std::string_view name);
// The caller log's path: the path of line 30 with the suffix of line 91 glued on (nothing
// between) when the suffix's value is above 0.
std::string CallerLogPathWithSuffix(std::string_view path, std::string_view suffix);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_PCBOARD_DAT_H_
