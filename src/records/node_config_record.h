#ifndef NODLOG_RECORDS_NODE_CONFIG_RECORD_H_
#define NODLOG_RECORDS_NODE_CONFIG_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// Kestrel.cfg: records of 87 bytes, node n at offset 87 x (n - 1), no header.
//   0   4  not read
//   4  50  PcboardDir  directory of the node's PCBOARD.DAT and PCBOARD.SYS, no trailing
//                      backslash, blank-padded
//  54  33  not read
struct NodeConfigRecord {
  static constexpr size_t kSize = 87;
  static constexpr size_t kPcboardDirOffset = 4;
  static constexpr size_t kPcboardDirWidth = 50;

  std::string PcboardDir = std::string(kPcboardDirWidth, ' ');

  // The number of nodes a Kestrel.cfg of `length` bytes holds: its whole records.
  static int NodeCount(int64_t length);

  // REQUIRES: bytes.size() >= kSize.
  static NodeConfigRecord Parse(std::string_view bytes);
  // kSize bytes; the bytes not read are zeros.
  std::string Serialize() const;
};

// Kestrel.cfg holds at least one whole node record.
bool NodeConfigHasRecord(int64_t length);

// Where the error log KESTREL.ERR of node `node` lies: its trimmed PcboardDir + "\KESTREL.ERR"
// when that directory is longer than two characters, else "\KESTREL.ERR" in the root of the
// current drive.
std::string ErrorLogPath(const NodeConfigRecord& node);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_NODE_CONFIG_RECORD_H_
