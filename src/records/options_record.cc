#include "records/options_record.h"

#include "support/bytes.h"

namespace nodlog {

OptionsRecord OptionsRecord::Parse(std::string_view bytes) {
  OptionsRecord r;
  r.Version = GetText(bytes, kVersionOffset, kVersionWidth);
  r.BeepFrequency = GetInt16(bytes, kBeepFrequencyOffset);
  r.BulletinMaxLines = GetInt16(bytes, kBulletinMaxLinesOffset);
  r.BulletinDir = GetText(bytes, kBulletinDirOffset, kBulletinDirWidth);
  r.OptionFlags1 = static_cast<uint8_t>(bytes[kOptionFlags1Offset]);
  r.OptionFlags2 = static_cast<uint8_t>(bytes[kOptionFlags2Offset]);
  return r;
}

std::string OptionsRecord::Serialize() const {
  std::string b(kSize, '\0');
  b.replace(kVersionOffset, kVersionWidth, std::string(Version).append(kVersionWidth, '\0'), 0,
            kVersionWidth);
  PutInt16(b, kBeepFrequencyOffset, BeepFrequency);
  PutInt16(b, kBulletinMaxLinesOffset, BulletinMaxLines);
  PutText(b, kBulletinDirOffset, kBulletinDirWidth, BulletinDir);
  b[kOptionFlags1Offset] = static_cast<char>(OptionFlags1);
  b[kOptionFlags2Offset] = static_cast<char>(OptionFlags2);
  return b;
}

bool OptionsFileLoadable(int64_t length) {
  return length >= static_cast<int64_t>(OptionsRecord::kSize);
}

bool OptionsFileConfigured(int64_t length, std::string_view version) {
  return length == static_cast<int64_t>(OptionsRecord::kSize) &&
         version == OptionsRecord::kCurrentVersion;
}

}  // namespace nodlog
