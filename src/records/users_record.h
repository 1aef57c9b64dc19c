#ifndef NODLOG_RECORDS_USERS_RECORD_H_
#define NODLOG_RECORDS_USERS_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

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

}  // namespace nodlog

#endif  // NODLOG_RECORDS_USERS_RECORD_H_
