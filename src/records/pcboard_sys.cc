#include "records/pcboard_sys.h"

#include "support/bytes.h"

namespace nodlog {
namespace {

std::string Field(std::string_view bytes, int64_t position, size_t width) {
  const auto offset = static_cast<size_t>(position - 1);
  std::string text(offset < bytes.size() ? bytes.substr(offset, width) : std::string_view());
  text.resize(width, ' ');
  return text;
}

}  // namespace

PcboardSys PcboardSys::Parse(std::string_view bytes) {
  PcboardSys sys;
  sys.SysTimeOn = Field(bytes, pcboard_sys::kTimeOnPosition, pcboard_sys::kTimeOnWidth);
  sys.SysSpeed = Field(bytes, pcboard_sys::kSpeedPosition, pcboard_sys::kSpeedWidth);
  sys.SysName = Field(bytes, pcboard_sys::kNamePosition, pcboard_sys::kNameWidth);
  std::string number(2, '\0');
  const auto offset = static_cast<size_t>(pcboard_sys::kUserRecordPosition - 1);
  for (size_t i = 0; i < 2 && offset + i < bytes.size(); ++i) number[i] = bytes[offset + i];
  sys.SysUserRecord = GetUint16(number, 0);
  return sys;
}

}  // namespace nodlog
