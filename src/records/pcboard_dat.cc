#include "records/pcboard_dat.h"

#include "support/files.h"
#include "support/strings.h"

namespace nodlog {

void PcboardDat::TakeLine(int line, std::string_view text) {
  if (line == pcboard_dat::kUsersPathLine) UsersPath = DosPathFromFile(Trim(text));
  if (line == pcboard_dat::kCallerLogPathLine) CallerLogPath = DosPathFromFile(Trim(text));
  if (line == pcboard_dat::kCallerLogSuffixLine) CallerLogSuffix = Trim(text);
}

std::string PcboardDat::CallerLog() const {
  return CallerLogPathWithSuffix(CallerLogPath, CallerLogSuffix);
}

std::string PcboardFilePath(std::string_view pcboard_dir, std::string_view name) {
  return DosPathFromFile(Trim(pcboard_dir)) + "\\" + std::string(name);
}

std::string CallerLogPathWithSuffix(std::string_view path, std::string_view suffix) {
  std::string result(path);
  if (ReadNumber(suffix) > 0) result += suffix;
  return result;
}

}  // namespace nodlog
