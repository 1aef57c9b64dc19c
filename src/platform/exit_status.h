#ifndef NODLOG_PLATFORM_EXIT_STATUS_H_
#define NODLOG_PLATFORM_EXIT_STATUS_H_

namespace nodlog::exit_status {

// nodlog's exit statuses besides the failure numbers, which a run the error trap ends (or
// the utilities' own exit) returns as they are.
inline constexpr int kDone = 0;  // also every end that shows its window, and excluded callers
inline constexpr int kPcboardFileMissing = 5;  // a PCBoard file of the node is not there
inline constexpr int kTrapExhausted = 255;     // a failure that no copy of the trap could report

}  // namespace nodlog::exit_status

#endif  // NODLOG_PLATFORM_EXIT_STATUS_H_
