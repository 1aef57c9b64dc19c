#include "frame/node_config_record.h"

#include <algorithm>
#include <climits>

#include "support/bytes.h"

namespace nodlog {

int NodeConfigRecord::NodeCount(int64_t length) {
  return static_cast<int>(std::clamp<int64_t>(length / static_cast<int64_t>(kSize), 0, INT_MAX));
}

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
