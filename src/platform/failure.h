#ifndef NODLOG_PLATFORM_FAILURE_H_
#define NODLOG_PLATFORM_FAILURE_H_

#include <cstdint>
#include <string>

namespace nodlog {

// Failure numbers with which failing operations reach the error trap.
namespace failure {
inline constexpr int16_t kIllegalFunctionCall = 5;
inline constexpr int16_t kOverflow = 6;
inline constexpr int16_t kOutOfMemory = 7;
inline constexpr int16_t kBadFileNameOrNumber = 52;
inline constexpr int16_t kFileNotFound = 53;
inline constexpr int16_t kBadFileMode = 54;
inline constexpr int16_t kDeviceIoError = 57;
inline constexpr int16_t kDiskFull = 61;
inline constexpr int16_t kInputPastEnd = 62;
inline constexpr int16_t kBadRecordNumber = 63;
inline constexpr int16_t kBadFileName = 64;
inline constexpr int16_t kTooManyFiles = 67;
inline constexpr int16_t kDeviceUnavailable = 68;
inline constexpr int16_t kCommBufferOverflow = 69;
inline constexpr int16_t kPermissionDenied = 70;
inline constexpr int16_t kDiskNotReady = 71;
inline constexpr int16_t kDiskMediaError = 72;
inline constexpr int16_t kPathFileAccessError = 75;
inline constexpr int16_t kPathNotFound = 76;
}  // namespace failure

// Thrown by a failing operation; caught only by the error trap at the step that failed.
// `utility` marks failures raised inside the string utilities, which the fallback handler
// of those utilities may take once it is armed. `path` is the DOS path of the file whose
// operation failed, as the program named it; empty for a failure that concerns no file.
// `cause` says, for the sysop, what the host refused where the number alone leaves it open
// ("read-only file system", "not writable by this user"); empty otherwise.
struct Failure {
  int16_t number;
  bool utility = false;
  std::string path = {};
  std::string cause = {};
};

// Thrown for every end of the program; caught once, by the run entry. `what` says what
// ended the run, with the path concerned ("C:\PCB\NODE3\PCBOARD.SYS not found"), for the
// line that every end other than a completed run leaves; empty for a completed run.
struct ProgramEnd {
  int status;
  std::string what = {};
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_FAILURE_H_
