#include "board/pcboard_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "records/pcboard_records.h"
#include "support/bytes.h"

namespace nodlog::board {
namespace {

constexpr size_t kPcboardSysSize = 128;

}  // namespace

std::string PcboardDatText(const PcboardDat& dat) {
  std::string text;
  for (int line = 1; line <= dat.line_count; ++line) {
    if (line == pcboard_dat::kUsersPathLine) {
      text += dat.users_path;
    } else if (line == pcboard_dat::kCallerLogPathLine) {
      text += dat.caller_log_path;
    } else if (line == pcboard_dat::kCallerLogSuffixLine) {
      text += dat.caller_log_suffix;
    } else if (line == 1) {
      text += "*** PCBoard Version 15.0 data file ***";
    } else {
      text += "0";
    }
    text += "\r\n";
  }
  return text;
}

std::string PcboardSysBytes(const OnlineCaller& caller) {
  std::string b(kPcboardSysSize, ' ');
  PutText(b, pcboard_sys::kSpeedPosition - 1, pcboard_sys::kSpeedWidth, caller.speed);
  PutInt16(b, pcboard_sys::kUserRecordPosition - 1, static_cast<int16_t>(caller.user_record));
  PutText(b, pcboard_sys::kTimeOnPosition - 1, pcboard_sys::kTimeOnWidth, caller.time_on);
  PutText(b, pcboard_sys::kNamePosition - 1, pcboard_sys::kNameWidth, caller.name);
  return b;
}

std::string PcboardSysAtRestBytes() { return std::string(kPcboardSysSize, ' '); }

std::string UserRecordBytes(const User& user) {
  std::string b(UserRecord::kSize, ' ');
  PutText(b, UserRecord::kUserNameOffset, UserRecord::kUserNameWidth, user.name);
  PutText(b, UserRecord::kUserCityOffset, UserRecord::kUserCityWidth, user.city);
  b[UserRecord::kUserSecurityOffset] = static_cast<char>(user.security);
  return b;
}

std::string UsersFileBytes(const std::vector<User>& users) {
  std::string bytes;
  for (const auto& u : users) bytes += UserRecordBytes(u);
  return bytes;
}

std::string CallerLogRecord(std::string_view text) {
  std::string r(caller_log::kTextWidth, ' ');
  PutText(r, 0, caller_log::kTextWidth, text);
  return r + "\r\n";
}

std::string CallerLogRule() {
  return CallerLogRecord(std::string(caller_log::kTextWidth, caller_log::kRuleChar));
}

namespace {

// A detail of a call, indented as PCBoard writes it.
std::string Detail(std::string_view text) {
  return std::string(caller_log::kDetailIndent, ' ') + std::string(text);
}

}  // namespace

std::string CallerLogOn(std::string_view date, std::string_view time, std::string_view name,
                        std::string_view speed, std::string_view city,
                        const std::vector<std::string>& details) {
  std::string log =
      CallerLogRecord(std::string(date) + " (" + std::string(time) + ") " + std::string(name) +
                      " (" + std::string(speed) + ") (G) " + std::string(city));
  return log + CallerLogDetails(details);
}

namespace detail {

std::string Connect(std::string_view connect) { return "=> " + std::string(connect); }

std::string CallerNumber(int64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return "Caller Number: " + grouped;
}

std::string CallerSecurity(int security) { return "Caller Security: " + std::to_string(security); }

std::string ConferenceJoined(std::string_view name, int number) {
  return std::string(name) + " (" + std::to_string(number) + ") Conference Joined";
}

std::string Transfer(bool upload, std::string_view file, bool completed, std::string_view protocol,
                     bool batch, int errors, int cps) {
  return std::string(upload ? "(U) " : "(D) ") + std::string(file) +
         (completed ? "  Completed using " : "  Aborted using ") + std::string(protocol) +
         (batch ? " (B)" : "") + "  T/E=" + std::to_string(errors) + "  CPS=" + std::to_string(cps);
}

std::string Batch(bool upload, int files, int64_t bytes, int cps) {
  return std::string(upload ? "Batch Upld: " : "Batch Dnld: ") + std::to_string(files) +
         "  Bytes: " + std::to_string(bytes) + "  Avg. CPS: " + std::to_string(cps);
}

std::string OpenedDoor(std::string_view door, std::string_view time) {
  return "Opened Door (" + std::string(door) + ") at " + std::string(time);
}

std::string BackFromDos(std::string_view time) { return "Back from DOS at " + std::string(time); }

}  // namespace detail

std::string CallerLogDetails(const std::vector<std::string>& details) {
  std::string log;
  for (const auto& d : details) log += CallerLogRecord(Detail(d));
  return log;
}

std::string CallerLogOff(std::string_view date, std::string_view time, std::string_view name,
                         int minutes_used) {
  return CallerLogRecord(
             Detail(std::string(kMinutesUsedLabel) + " " + std::to_string(minutes_used))) +
         CallerLogRecord(std::string(date) + " (" + std::string(time) + ") " + std::string(name) +
                         " Off Normally") +
         CallerLogRule();
}

void WritePcboardDat(const Board& board, std::string_view pcboard_dir, const PcboardDat& dat) {
  board.WriteFile(std::string(pcboard_dir) + "\\PCBOARD.DAT", PcboardDatText(dat));
}

void WritePcboardSys(const Board& board, std::string_view pcboard_dir, const OnlineCaller& caller) {
  board.WriteFile(std::string(pcboard_dir) + "\\PCBOARD.SYS", PcboardSysBytes(caller));
}

void WritePcboardSysAtRest(const Board& board, std::string_view pcboard_dir) {
  board.WriteFile(std::string(pcboard_dir) + "\\PCBOARD.SYS", PcboardSysAtRestBytes());
}

void AppendFile(const Board& board, std::string_view dos_path, std::string_view bytes) {
  auto p = board.Host(dos_path);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot append to " + p.string());
}

}  // namespace nodlog::board
