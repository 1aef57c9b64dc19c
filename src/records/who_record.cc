#include "records/who_record.h"

#include "support/bytes.h"

namespace nodlog {

WhoRecord WhoRecord::Empty(int16_t year) {
  WhoRecord r;
  r.DayStamp = year;
  return r;
}

WhoRecord WhoRecord::Parse(std::string_view bytes) {
  WhoRecord r;
  r.DayStamp = GetInt16(bytes, kDayStampOffset);
  r.Reserved2 = GetInt16(bytes, kReserved2Offset);
  r.Reserved4 = GetInt16(bytes, kReserved4Offset);
  r.Reserved6[0] = static_cast<uint8_t>(bytes[kReserved6Offset]);
  r.Reserved6[1] = static_cast<uint8_t>(bytes[kReserved6Offset + 1]);
  r.Reserved8 = GetInt16(bytes, kReserved8Offset);
  r.Reserved10 = GetInt16(bytes, kReserved10Offset);
  r.CallerName = GetText(bytes, kCallerNameOffset, kCallerNameWidth);
  r.CallerCity = GetText(bytes, kCallerCityOffset, kCallerCityWidth);
  r.CallerSecurity = static_cast<uint8_t>(bytes[kCallerSecurityOffset]);
  r.CallerSpeed = GetText(bytes, kCallerSpeedOffset, kCallerSpeedWidth);
  r.UserPos = GetInt16(bytes, kUserPosOffset);
  return r;
}

std::string WhoRecord::Serialize() const {
  std::string b(kSize, '\0');
  PutInt16(b, kDayStampOffset, DayStamp);
  PutInt16(b, kReserved2Offset, Reserved2);
  PutInt16(b, kReserved4Offset, Reserved4);
  b[kReserved6Offset] = static_cast<char>(Reserved6[0]);
  b[kReserved6Offset + 1] = static_cast<char>(Reserved6[1]);
  PutInt16(b, kReserved8Offset, Reserved8);
  PutInt16(b, kReserved10Offset, Reserved10);
  PutText(b, kCallerNameOffset, kCallerNameWidth, CallerName);
  PutText(b, kCallerCityOffset, kCallerCityWidth, CallerCity);
  b[kCallerSecurityOffset] = static_cast<char>(CallerSecurity);
  PutText(b, kCallerSpeedOffset, kCallerSpeedWidth, CallerSpeed);
  PutInt16(b, kUserPosOffset, UserPos);
  return b;
}

void WhoRecord::ZeroReserved() {
  Reserved2 = 0;
  Reserved4 = 0;
  Reserved8 = 0;
  Reserved10 = 0;
}

void WhoRecord::Clear() {
  CallerName.assign(kCallerNameWidth, ' ');
  CallerCity.assign(kCallerCityWidth, ' ');
  CallerSecurity = ' ';
  CallerSpeed.assign(kCallerSpeedWidth, ' ');
  ZeroReserved();
  UserPos = 0;
}

int16_t UserPosFor(int64_t position) {
  if (position > 32767) return WhoRecord::kUserPosBeyondRange;
  return static_cast<int16_t>(position);
}

}  // namespace nodlog
