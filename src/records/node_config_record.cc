#include "records/node_config_record.h"

#include <algorithm>
#include <climits>

#include "records/package_names.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/strings.h"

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

bool NodeConfigHasRecord(int64_t length) {
  return length >= static_cast<int64_t>(NodeConfigRecord::kSize);
}

std::string ErrorLogPath(const NodeConfigRecord& node) {
  const std::string dir = DosPathFromFile(Trim(node.PcboardDir));
  return (dir.size() > 2 ? dir : std::string()) + "\\" + package_file::kErrorLog;
}

}  // namespace nodlog
