#ifndef NODLOG_TEXTWIN_PRINT_MODE_H_
#define NODLOG_TEXTWIN_PRINT_MODE_H_

namespace nodlog::print_mode {

// The modes of TextWindows::PrintInWindow (which says how each one lays a text out).
inline constexpr int kStayOnRow = -1;  // what fits; the cursor stays after the text
inline constexpr int kLine = 1;        // what fits, then the line ends
inline constexpr int kWrapped = 3;     // word-wrapped at blanks, then the line ends
inline constexpr int kCentred = 4;     // centred on the cursor's row, then the line ends

}  // namespace nodlog::print_mode

#endif  // NODLOG_TEXTWIN_PRINT_MODE_H_
