#ifndef NODLOG_TOOLS_KESTREL_READING_BOARD_FILES_H_
#define NODLOG_TOOLS_KESTREL_READING_BOARD_FILES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kestrel/reading/quiet_platform.h"

namespace nodlog::kestrel {

// The board's files by their DOS paths, read as nodlog reads them (through the drive mapping
// and the file sharing of the platform), each failure turned into what the caller says of it.

// "C:\X (/host/x)": the DOS path and the host path it maps to; the DOS path alone when the
// two are the same.
std::string ShownPath(const std::string& dos, const std::string& host);
// The same for a DOS path through the drive mapping; the DOS path alone when it maps nowhere.
std::string ShownPath(HostNames& names, const std::string& dos);

// The length of an existing file; nothing when there is none or it cannot be opened.
std::optional<int64_t> FileLength(Platform& platform, const std::string& dos);

// Up to `count` bytes at the 1-based `position` of an existing file (no more than it holds
// is asked for, so a large `count` costs nothing); nothing when it cannot be read.
std::optional<std::string> ReadBytesAt(Platform& platform, const std::string& dos, int64_t position,
                                       size_t count);

// The records of Kestrel.cfg in the home directory `home_dir` (as nodlog finds it; `home`
// as the sysop reads it, which starts each error) of the nodes that nodlog can have: whole
// records of nodes 1 to at most kMaxNodes. False with `error` when the file is no regular
// file, is missing or cannot be read, or holds no whole record.
bool ReadNodeConfigFile(QuietPlatform& platform, const std::string& home_dir,
                        const std::string& home, std::string& records, std::string& error);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_BOARD_FILES_H_
