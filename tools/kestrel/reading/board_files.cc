#include "kestrel/reading/board_files.h"

#include <algorithm>
#include <memory>

#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "platform/failure.h"
#include "platform/path_map.h"
#include "records/node_config_record.h"
#include "records/package_names.h"
#include "support/files.h"

namespace nodlog::kestrel {

std::string ShownPath(const std::string& dos, const std::string& host) {
  return dos == host ? dos : dos + " (" + host + ")";
}

std::string ShownPath(HostNames& names, const std::string& dos) {
  HostNames::Resolution r = names.Resolve(dos);
  return r.failure == 0 ? ShownPath(dos, r.host_path) : dos;
}

std::optional<int64_t> FileLength(Platform& platform, const std::string& dos) {
  if (!FileExists(platform, dos)) return std::nullopt;
  try {
    return platform.Open(dos, FileMode::kBinary, FileAccess::kRead)->Length();
  } catch (const Failure&) {
    // An unreadable file is one with no length, as the contract says.
    return std::nullopt;
  }
}

std::optional<std::string> ReadBytesAt(Platform& platform, const std::string& dos, int64_t position,
                                       size_t count) {
  try {
    const std::unique_ptr<FileChannel> channel =
        platform.Open(dos, FileMode::kBinary, FileAccess::kRead);
    // No more than the file holds is asked for: a read's buffer is as large as the request.
    const int64_t left = std::max<int64_t>(channel->Length() - position + 1, 0);
    return channel->Get(position, std::min(count, static_cast<size_t>(left)));
  } catch (const Failure&) {
    // Each caller says what it means that the file cannot be read.
    return std::nullopt;
  }
}

bool ReadNodeConfigFile(QuietPlatform& platform, const std::string& home_dir,
                        const std::string& home, std::string& records, std::string& error) {
  const std::string path = home_dir + package_file::kNodeConfig;
  const std::string said = home + "Kestrel.cfg: ";
  if (std::string fault = NotAFile(platform.Names(), path); !fault.empty()) {
    error = said + fault;
    return false;
  }
  // A file another process holds is never said as missing.
  if (!FileExists(platform, path)) {
    const std::optional<char> drive = platform.Names().Map().UnmappedDrive(path);
    const std::string locked = drive ? "" : LockedFault(platform.Names(), path);
    error = said + (drive             ? UnmappedDriveText(*drive)
                    : !locked.empty() ? locked
                                      : "not found (see \"kestrel check\")");
    return false;
  }
  try {
    const std::unique_ptr<FileChannel> channel =
        platform.Open(path, FileMode::kBinary, FileAccess::kRead);
    const int64_t length = channel->Length();
    if (!NodeConfigHasRecord(length)) {
      error = said + std::to_string(length) + " bytes, not one whole node record";
      return false;
    }
    // Node numbers are 16-bit: records after the last one nodlog can have name nobody.
    const auto size = NodeConfigRecord::kSize *
                      static_cast<size_t>(std::min(NodeConfigRecord::NodeCount(length), kMaxNodes));
    records = channel->Get(1, size);
    if (records.size() < size) {
      error = said + "grew shorter while it was read";
      return false;
    }
  } catch (const Failure& f) {
    const std::string locked = LockedFault(platform.Names(), path);
    error = said +
            (locked.empty() ? "cannot be read (failure " + std::to_string(f.number) + ")" : locked);
    return false;
  }
  return true;
}

}  // namespace nodlog::kestrel
