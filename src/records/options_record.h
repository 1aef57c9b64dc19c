#ifndef NODLOG_RECORDS_OPTIONS_RECORD_H_
#define NODLOG_RECORDS_OPTIONS_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// Kestrel.opt: one record of exactly 285 bytes, integers little-endian.
//   0   5  Version           "v1.0 "
//  25   2  BeepFrequency     Hz (0 or less: 1000; 7000 or more: no beep)
//  27   2  BulletinMaxLines  line count at which a bulletin starts afresh
// 133  50  BulletinDir       bulletin directory prefix, trailing backslash, blank-padded
// 283   1  OptionFlags1      bit 2 (0x40): sound on
// 284   1  OptionFlags2      unused
// Every other byte is not interpreted.
struct OptionsRecord {
  static constexpr size_t kSize = 285;
  static constexpr size_t kVersionOffset = 0;
  static constexpr size_t kVersionWidth = 5;
  static constexpr size_t kBeepFrequencyOffset = 25;
  static constexpr size_t kBulletinMaxLinesOffset = 27;
  static constexpr size_t kBulletinDirOffset = 133;
  static constexpr size_t kBulletinDirWidth = 50;
  static constexpr size_t kOptionFlags1Offset = 283;
  static constexpr size_t kOptionFlags2Offset = 284;
  static constexpr std::string_view kCurrentVersion = "v1.0 ";
  // Bit 2 of OptionFlags1 (bits count from 1 at 0x80) turns the beep on.
  static constexpr int kSoundBit = 2;
  static constexpr uint8_t kSoundFlag = 0x80 >> (kSoundBit - 1);

  // Defaults are those of a record of 285 zero bytes.
  std::string Version = std::string(kVersionWidth, '\0');
  int16_t BeepFrequency = 0;
  int16_t BulletinMaxLines = 0;
  std::string BulletinDir = std::string(kBulletinDirWidth, '\0');
  uint8_t OptionFlags1 = 0;
  uint8_t OptionFlags2 = 0;

  // REQUIRES: bytes.size() >= kSize; only the first kSize bytes are read.
  static OptionsRecord Parse(std::string_view bytes);
  // kSize bytes; the bytes not interpreted are zeros.
  std::string Serialize() const;
};

// The start-up's rules for Kestrel.opt, for every tool that judges it.
// LoadOptions reads Kestrel.opt only when it holds at least one whole record.
bool OptionsFileLoadable(int64_t length);
// CheckConfiguration accepts Kestrel.opt of exactly one record holding the current version.
bool OptionsFileConfigured(int64_t length, std::string_view version);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_OPTIONS_RECORD_H_
