#include "frame/node_config_record.h"

#include "support/bytes.h"

namespace nodlog {

NodeConfigRecord NodeConfigRecord::Parse(std::string_view bytes) {
  NodeConfigRecord r;
  r.PcboardDir = GetText(bytes, kPcboardDirOffset, kPcboardDirWidth);
  return r;
}

std::string NodeConfigRecord::Serialize() const {
  std::string b(kSize, '\0');
  PutText(b, kPcboardDirOffset, kPcboardDirWidth, PcboardDir);
  return b;
}

}  // namespace nodlog
