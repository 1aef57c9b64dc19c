#ifndef NODLOG_FRAME_CHANNELS_H_
#define NODLOG_FRAME_CHANNELS_H_

#include <array>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace nodlog {

// File channel numbers. Each file the program opens has its own number, so a close-all
// closes everything and the trap's log channel never collides with another file.
namespace channel {
inline constexpr int kMessageFile = 1;  // Kestrel.dat
inline constexpr int kPackageFile = 2;  // Kestrel.opt, Kestrel.cfg
inline constexpr int kWhoFile = 3;      // Who.dat
inline constexpr int kPcboardFile = 4;  // PCBOARD.DAT, PCBOARD.SYS
inline constexpr int kErrorLog = 5;     // KESTREL.ERR
inline constexpr int kUsersFile = 6;    // USERS
inline constexpr int kCallerLog = 7;    // the node's caller log
inline constexpr int kBulletin = 8;     // Who<node>.BLT
inline constexpr int kLast = kBulletin;
}  // namespace channel

// The open channels by number (1 to channel::kLast), as BASIC keeps them.
class ChannelTable {
 public:
  // Closes `number` if open, then opens `path` on it. Throws Failure when the open fails
  // (the channel is then closed), and Failure 52 for a number outside the table.
  FileChannel& Open(int number, Platform& platform, const std::string& path, FileMode mode,
                    FileAccess access);
  bool IsOpen(int number) const;
  // REQUIRES: IsOpen(number); otherwise Failure 52.
  FileChannel& Get(int number);
  void Close(int number);
  void CloseAll();

 private:
  // The slot of `number`, or nullptr outside the table.
  std::unique_ptr<FileChannel>* Slot(int number);

  std::array<std::unique_ptr<FileChannel>, channel::kLast + 1> open_;
};

}  // namespace nodlog

#endif  // NODLOG_FRAME_CHANNELS_H_
