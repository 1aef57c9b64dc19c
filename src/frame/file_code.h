#ifndef NODLOG_FRAME_FILE_CODE_H_
#define NODLOG_FRAME_FILE_CODE_H_

#include <cstdint>

namespace nodlog::file_code {

// The values of Program::FileCode: the file announced just before its open, which the error
// trap names. It is never reset, so a later file's failure names the file last announced.
inline constexpr int16_t kNone = 0;         // nothing announced yet: the trap names no file
inline constexpr int16_t kMessageFile = 1;  // Kestrel.dat
inline constexpr int16_t kPcboardDat = 3;   // PCBOARD.DAT, and every file of the run after it
inline constexpr int16_t kNodeConfig = 4;   // Kestrel.cfg, and Who.dat up to its record's read
inline constexpr int16_t kOptions = 5;      // Kestrel.opt

}  // namespace nodlog::file_code

#endif  // NODLOG_FRAME_FILE_CODE_H_
