#include "records/users_record.h"

#include "support/bytes.h"

namespace nodlog {

UserRecord UserRecord::Parse(std::string_view bytes) {
  std::string full(bytes.substr(0, kSize));
  full.resize(kSize, ' ');
  UserRecord r;
  r.UserName = GetText(full, kUserNameOffset, kUserNameWidth);
  r.UserCity = GetText(full, kUserCityOffset, kUserCityWidth);
  r.UserSecurity = static_cast<uint8_t>(full[kUserSecurityOffset]);
  return r;
}

}  // namespace nodlog
