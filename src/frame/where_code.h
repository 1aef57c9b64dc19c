#ifndef NODLOG_FRAME_WHERE_CODE_H_
#define NODLOG_FRAME_WHERE_CODE_H_

#include <cstdint>

namespace nodlog::where_code {

// The values of Program::WhereCode: the procedure in progress, which the error trap's code
// line reports. Each procedure that has one sets it as its first act and none restores it;
// WhoCalledRun has none.
inline constexpr int16_t kProgramStart = 0;
inline constexpr int16_t kCheckConfiguration = 1;
inline constexpr int16_t kNotConfiguredWindow = 2;
inline constexpr int16_t kBeep = 5;
inline constexpr int16_t kSyntaxScreen = 8;
inline constexpr int16_t kMainSequence = 66;

}  // namespace nodlog::where_code

#endif  // NODLOG_FRAME_WHERE_CODE_H_
