#ifndef NODLOG_RECORDS_PCBOARD_SYS_H_
#define NODLOG_RECORDS_PCBOARD_SYS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// PCBOARD.SYS: fixed fields at 1-based file positions (offset + 1).
//  18   5  SysSpeed       connect speed, text
//  23   2  SysUserRecord  the caller's USERS record number, unsigned 16-bit little-endian
//  56   5  SysTimeOn      log-on time "HH:MM"
//  84  25  SysName        caller's full name, blank-padded
// Every other byte belongs to PCBoard.
namespace pcboard_sys {
inline constexpr int64_t kSpeedPosition = 19;
inline constexpr size_t kSpeedWidth = 5;
inline constexpr int64_t kUserRecordPosition = 24;
inline constexpr int64_t kTimeOnPosition = 57;
inline constexpr size_t kTimeOnWidth = 5;
inline constexpr int64_t kNamePosition = 85;
inline constexpr size_t kNameWidth = 25;
// The bytes from the start of the file through the last field.
inline constexpr size_t kBytesRead = 109;
}  // namespace pcboard_sys

// What PCBOARD.SYS says of the caller on line.
struct PcboardSys {
  std::string SysTimeOn;
  std::string SysSpeed;
  std::string SysName;
  uint16_t SysUserRecord = 0;

  // From the file's first bytes. Bytes a short file lacks read as blanks in the texts and
  // as 0 in the record number (which the USERS step then refuses).
  static PcboardSys Parse(std::string_view bytes);
};

}  // namespace nodlog

#endif  // NODLOG_RECORDS_PCBOARD_SYS_H_
