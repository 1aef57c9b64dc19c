#ifndef NODLOG_WHOLOG_PCBOARD_RECORDS_H_
#define NODLOG_WHOLOG_PCBOARD_RECORDS_H_

#include <cstddef>
#include <cstdint>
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

// PCBOARD.SYS: fixed fields at 1-based file positions (offset + 1).
//  18   5  SysSpeed       connect speed, text
//  23   2  SysUserRecord  the caller's USERS record number, unsigned 16-bit little-endian
//  56   5  SysTimeOn      log-on time "HH:MM"
//  84  25  SysName        caller's full name, blank-padded
namespace pcboard_sys {
inline constexpr int64_t kSpeedPosition = 19;
inline constexpr size_t kSpeedWidth = 5;
inline constexpr int64_t kUserRecordPosition = 24;
inline constexpr int64_t kTimeOnPosition = 57;
inline constexpr size_t kTimeOnWidth = 5;
inline constexpr int64_t kNamePosition = 85;
inline constexpr size_t kNameWidth = 25;
}  // namespace pcboard_sys

// USERS: records of 400 bytes, record n (from 1) at byte offset 400 x (n - 1).
//   0  25  UserName      blank-padded
//  25  24  UserCity      city and state, blank-padded
// 107   1  UserSecurity  security level 0-255
// Every other byte belongs to PCBoard.
struct UserRecord {
  static constexpr size_t kSize = 400;
  static constexpr size_t kUserNameOffset = 0;
  static constexpr size_t kUserNameWidth = 25;
  static constexpr size_t kUserCityOffset = 25;
  static constexpr size_t kUserCityWidth = 24;
  static constexpr size_t kUserSecurityOffset = 107;

  std::string UserName = std::string(kUserNameWidth, ' ');
  std::string UserCity = std::string(kUserCityWidth, ' ');
  uint8_t UserSecurity = ' ';

  // Bytes missing at the end (a short read) count as blanks.
  static UserRecord Parse(std::string_view bytes);
};

// The 1-based byte position of USERS record `record` (from 1).
inline int64_t UserRecordPosition(int64_t record) {
  return static_cast<int64_t>(UserRecord::kSize) * (record - 1) + 1;
}

// The caller log: records of 64 bytes, 62 characters of text then CR LF.
namespace caller_log {
inline constexpr size_t kRecordSize = 64;
inline constexpr size_t kTextWidth = 62;
// The 1-based byte position of record k (from 1); below 1 for k < 1.
inline int64_t RecordPosition(int64_t k) { return static_cast<int64_t>(kRecordSize) * (k - 1) + 1; }
}  // namespace caller_log

// The two built-in names whose runs end at once, unlogged; whole text, exact case.
inline constexpr std::string_view kExcludedNames[] = {"MARTIN GLOVE", "ALBERT KROM"};
bool IsExcludedName(std::string_view trimmed_name);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_PCBOARD_RECORDS_H_
