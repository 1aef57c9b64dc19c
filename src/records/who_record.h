#ifndef NODLOG_RECORDS_WHO_RECORD_H_
#define NODLOG_RECORDS_WHO_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// Who.dat: one record of 69 bytes per node, node n at byte offset 69 x (n - 1), no header.
// Integers are 16-bit little-endian; texts are blank-padded.
//   0   2  DayStamp        day of the year (1-366) of the node's last log-on; the year in a
//                          newly created record
//   2   2  Reserved2       written as 0 every time
//   4   2  Reserved4       written as 0 every time
//   6   2  Reserved6       never changed once created (0 there)
//   8   2  Reserved8       written as 0 every time
//  10   2  Reserved10      written as 0 every time
//  12  25  CallerName      as in the USERS record; blanks when nobody is on line
//  37  24  CallerCity      as in the USERS record; blanks when nobody is on line
//  61   1  CallerSecurity  security level; a blank (32) when nobody is on line
//  62   5  CallerSpeed     connect speed from PCBOARD.SYS; blanks when nobody is on line
//  67   2  UserPos         1-based byte position of the caller's USERS record, 32767 when the
//                          position does not fit; 0 when nobody is on line. Above 1 marks an
//                          ordinary caller, 1 the sysop.
struct WhoRecord {
  static constexpr size_t kSize = 69;
  static constexpr size_t kDayStampOffset = 0;
  static constexpr size_t kReserved2Offset = 2;
  static constexpr size_t kReserved4Offset = 4;
  static constexpr size_t kReserved6Offset = 6;
  static constexpr size_t kReserved8Offset = 8;
  static constexpr size_t kReserved10Offset = 10;
  static constexpr size_t kCallerNameOffset = 12;
  static constexpr size_t kCallerNameWidth = 25;
  static constexpr size_t kCallerCityOffset = 37;
  static constexpr size_t kCallerCityWidth = 24;
  static constexpr size_t kCallerSecurityOffset = 61;
  static constexpr size_t kCallerSpeedOffset = 62;
  static constexpr size_t kCallerSpeedWidth = 5;
  static constexpr size_t kUserPosOffset = 67;
  // What UserPos holds for a position beyond 16 bits: still an ordinary caller.
  static constexpr int16_t kUserPosBeyondRange = 32767;

  int16_t DayStamp = 0;
  int16_t Reserved2 = 0;
  int16_t Reserved4 = 0;
  uint8_t Reserved6[2] = {0, 0};
  int16_t Reserved8 = 0;
  int16_t Reserved10 = 0;
  std::string CallerName = std::string(kCallerNameWidth, ' ');
  std::string CallerCity = std::string(kCallerCityWidth, ' ');
  uint8_t CallerSecurity = ' ';
  std::string CallerSpeed = std::string(kCallerSpeedWidth, ' ');
  int16_t UserPos = 0;

  // The record of a node nobody is on: DayStamp = `year`, everything else empty.
  static WhoRecord Empty(int16_t year);
  // REQUIRES: bytes.size() >= kSize; only the first kSize bytes are read.
  static WhoRecord Parse(std::string_view bytes);
  // kSize bytes; texts cut or blank-padded to their widths.
  std::string Serialize() const;

  // Empties the caller's fields and zeroes the reserved words; DayStamp and bytes 6-7 stay.
  void Clear();
  // Zeroes the four reserved words that every log-on rewrites.
  void ZeroReserved();
};

// The 1-based byte position of node `node`'s record, for every node number (wide).
inline int64_t WhoRecordPos(int node) {
  return static_cast<int64_t>(WhoRecord::kSize) * (static_cast<int64_t>(node) - 1) + 1;
}

// UserPos for a 1-based USERS byte position: the position when it fits 16 bits, else
// kUserPosBeyondRange.
int16_t UserPosFor(int64_t position);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_WHO_RECORD_H_
