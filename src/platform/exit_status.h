#ifndef NODLOG_PLATFORM_EXIT_STATUS_H_
#define NODLOG_PLATFORM_EXIT_STATUS_H_

namespace nodlog::exit_status {

// The status of a program that ends as planned, a completed run or any other planned end.
// A failure ends a program with its failure number; the statuses of the run's own ends are
// where those ends are (frame/error_trap.h, wholog/pcboard_files.h).
inline constexpr int kDone = 0;

}  // namespace nodlog::exit_status

#endif  // NODLOG_PLATFORM_EXIT_STATUS_H_
