#ifndef NODLOG_FRAME_MESSAGE_RECORDS_H_
#define NODLOG_FRAME_MESSAGE_RECORDS_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace nodlog {

// Kestrel.dat: records of 70 bytes, record n (from 1) at offset 70n - 1, blank-padded;
// the first 69 bytes belong to no record.
inline constexpr size_t kMessageRecordSize = 70;
inline constexpr size_t MessageOffset(int n) { return kMessageRecordSize * n - 1; }
// Record numbers are 16-bit, and a larger one would make the file enormous.
inline constexpr int kMaxMessageNumber = 32767;

// The readable message text: one message a line, "NNN text" (the number, one blank, the
// text as it stands); blank lines and lines starting with '#' are comments. Returns false
// and sets `error` (with the line number) for a malformed line, a number outside 1 to
// kMaxMessageNumber, a
// duplicate, or a text longer than 70 bytes.
bool ParseMessageText(std::string_view text, std::map<int, std::string>& messages,
                      std::string& error);

// The bytes of Kestrel.dat holding `messages`; records without a message are blanks, and
// the 69 bytes before record 1 are blanks.
std::string BuildMessageFile(const std::map<int, std::string>& messages);

}  // namespace nodlog

#endif  // NODLOG_FRAME_MESSAGE_RECORDS_H_
