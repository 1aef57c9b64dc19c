#ifndef NODLOG_TOOLS_BOARD_PCBOARD_FILES_H_
#define NODLOG_TOOLS_BOARD_PCBOARD_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace nodlog::board {

// PCBoard's files as PCBoard writes them, holding what the who-called run reads; every
// other byte or line is filler.

// PCBOARD.DAT: `line_count` CR LF lines; line 29 the USERS path, 30 the caller-log path, 91
// the caller-log suffix.
struct PcboardDat {
  std::string users_path;
  std::string caller_log_path;
  std::string caller_log_suffix = "0";
  int line_count = 120;
};
std::string PcboardDatText(const PcboardDat& dat);

// PCBOARD.SYS of the caller on line: 128 bytes.
struct OnlineCaller {
  std::string time_on = "14:35";
  std::string speed = "14400";
  std::string name;
  uint16_t user_record = 0;
};
std::string PcboardSysBytes(const OnlineCaller& caller);
// PCBOARD.SYS with no caller on line, as PCBoard leaves it once a call is over: 128 bytes,
// bytes 9 to 127 blank, so the name reads blank and the USERS record number 0x2020 (8224).
// The other bytes are PCBoard's own, blank here like every byte the run does not read.
std::string PcboardSysAtRestBytes();

// A USERS record of 400 bytes; the file is the records in order (record 1 first).
struct User {
  std::string name;
  std::string city;
  uint8_t security = 10;
};
std::string UserRecordBytes(const User& user);
std::string UsersFileBytes(const std::vector<User>& users);

// Caller-log records: 62 characters of text, cut or blank-padded, then CR LF.
std::string CallerLogRecord(std::string_view text);
// The record of 62 "*" that starts a log and ends every call.
std::string CallerLogRule();
// A log-on: "MM-DD-YY (HH:MM) NAME (speed) (G) CITY", then each detail indented by 6.
std::string CallerLogOn(std::string_view date, std::string_view time, std::string_view name,
                        std::string_view speed, std::string_view city,
                        const std::vector<std::string>& details = {});
// Detail texts in the forms PCBoard writes them (docs/caller-log-format.md), without the
// indent: for CallerLogOn's details or CallerLogDetails.
namespace detail {
std::string Connect(std::string_view connect);                    // "=> CONNECT 14400/ARQ"
std::string CallerNumber(int64_t number);                         // "Caller Number: 1,061,432"
std::string CallerSecurity(int security);                         // "Caller Security: 30"
std::string ConferenceJoined(std::string_view name, int number);  // "Support (1) Conference Joined"
// "(D) FILE  Completed using Z (B)  T/E=1  CPS=1877": `upload` (U), `completed` or aborted.
std::string Transfer(bool upload, std::string_view file, bool completed, std::string_view protocol,
                     bool batch, int errors, int cps);
// "Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877" ("Batch Upld" for `upload`).
std::string Batch(bool upload, int files, int64_t bytes, int cps);
std::string OpenedDoor(std::string_view door, std::string_view time);  // "Opened Door (X) at HH:MM"
std::string BackFromDos(std::string_view time);                        // "Back from DOS at HH:MM"
inline constexpr std::string_view kCarrierLost = "Carrier Lost ...";
inline constexpr std::string_view kKeyboardTimeExpired = "Keyboard Time Expired!";
inline constexpr std::string_view kTimeLimitExceeded = "Time Limit Exceeded.";
}  // namespace detail
// The records of detail lines in the middle of a call: each text indented by 6.
std::string CallerLogDetails(const std::vector<std::string>& details);
// A log-off: "      Minutes Used: M", "MM-DD-YY (HH:MM) NAME Off Normally" and the rule.
std::string CallerLogOff(std::string_view date, std::string_view time, std::string_view name,
                         int minutes_used);

// Writes the node's PCBOARD.DAT and PCBOARD.SYS into `pcboard_dir` (DOS, no trailing \).
void WritePcboardDat(const Board& board, std::string_view pcboard_dir, const PcboardDat& dat);
void WritePcboardSys(const Board& board, std::string_view pcboard_dir, const OnlineCaller& caller);
void WritePcboardSysAtRest(const Board& board, std::string_view pcboard_dir);
// Appends bytes to a file on the board, creating it.
void AppendFile(const Board& board, std::string_view dos_path, std::string_view bytes);

}  // namespace nodlog::board

#endif  // NODLOG_TOOLS_BOARD_PCBOARD_FILES_H_
