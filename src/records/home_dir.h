#ifndef NODLOG_RECORDS_HOME_DIR_H_
#define NODLOG_RECORDS_HOME_DIR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nodlog {

// Where the package's files are, as the environment says.
struct HomeDirSearch {
  std::string HomeDir;        // with its trailing backslash; empty: the current directory
  bool HomeDirFound = false;  // set iff HomeDir is not empty
  int16_t NoShareCheck = 0;   // -1 when a KESTREL part is "NS"
};

// The home directory from the KESTREL variable (a part with a drive or a host path from the
// root), else from the PATH (the first of its 25 entries holding Kestrel.exe and
// Kestrel.dat, as `file_exists` says of a DOS path), else none. `earlier` is what an earlier search
// of the same run found: once found, a home directory stays found and the PATH is not searched
// again. NoShareCheck is taken afresh every time. Never fails.
HomeDirSearch FindHomeDir(const std::vector<std::string>& environment,
                          const std::function<bool(const std::string& dos_path)>& file_exists,
                          const HomeDirSearch& earlier = {});

}  // namespace nodlog

#endif  // NODLOG_RECORDS_HOME_DIR_H_
