#ifndef NODLOG_TOOLS_KESTREL_READING_WHOLE_FILE_H_
#define NODLOG_TOOLS_KESTREL_READING_WHOLE_FILE_H_

#include <string>
#include <string_view>

namespace nodlog::kestrel {

// Creates the temporary file for a new image of the host file `path`, beside it, open for
// writing (mode 0600): "<path>.kestrel-<pid>@<host>.XXXXXX", a name of its own (so two
// writers at once never share one) that tells whose it is. Before that it removes those of
// `path` that runs on this host left when they were killed (a process id no longer there),
// with the ".old" names made from them. Returns the descriptor with the name in `temp`, or
// -1 with errno set.
int CreateTemporaryFor(const std::string& path, std::string& temp);

// Writes `bytes` to the host file `path` whole or not at all: into a temporary file of
// CreateTemporaryFor, renamed over `path` once written and flushed to disk. A reader of `path` sees
// the old file or the new one, never a part. The new file takes the old one's permissions, or those
// the umask leaves a new file. False with `why` ("No space left on device", ...) when it cannot be
// written; then `path` is as it was and no temporary file is left.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& why);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_WHOLE_FILE_H_
