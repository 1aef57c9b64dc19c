#ifndef NODLOG_FRAME_COMMAND_TAIL_H_
#define NODLOG_FRAME_COMMAND_TAIL_H_

#include <string>
#include <string_view>

namespace nodlog {

// The command tail as the who-called run receives it: the text up to a carriage return,
// leading blanks (spaces only) dropped, the letters a to z in upper case, then one leading
// "/" or "\" dropped. Trailing blanks stay.
std::string CleanCommandTail(std::string_view tail);

}  // namespace nodlog

#endif  // NODLOG_FRAME_COMMAND_TAIL_H_
