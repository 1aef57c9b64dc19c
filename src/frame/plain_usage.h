#ifndef NODLOG_FRAME_PLAIN_USAGE_H_
#define NODLOG_FRAME_PLAIN_USAGE_H_

#include <optional>
#include <string>

namespace nodlog {

// The answer to "nodlog --help" (or -h) and "nodlog --version" given alone on the command
// line: plain text for a terminal or a script, said before the program starts. Nothing for
// any other command line, which goes to the program as it stands.
std::optional<std::string> PlainUsage(int argc, char** argv);

}  // namespace nodlog

#endif  // NODLOG_FRAME_PLAIN_USAGE_H_
