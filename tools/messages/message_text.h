#ifndef NODLOG_TOOLS_MESSAGES_MESSAGE_TEXT_H_
#define NODLOG_TOOLS_MESSAGES_MESSAGE_TEXT_H_

#include <map>
#include <string>
#include <string_view>

#include "records/message_record.h"

namespace nodlog {

// The readable form of Kestrel.dat that the tools write it from.

// Record numbers are 16-bit, and a larger one would make the file enormous.
inline constexpr int kMaxMessageNumber = 32767;
// The largest message text read: every record number's line (at most 78 bytes) three times
// over, so that comments have room.
inline constexpr size_t kMaxMessageTextSize = 8 << 20;

// The readable message text: one message a line, "NNN text" (the number, one blank, the
// text as it stands); blank lines and lines starting with '#' are comments. Returns false
// and sets `error` (with the line number) for a malformed line, a number outside 1 to
// kMaxMessageNumber, a duplicate, or a text longer than 70 bytes.
bool ParseMessageText(std::string_view text, std::map<int, std::string>& messages,
                      std::string& error);

// The bytes of Kestrel.dat holding `messages`; records without a message are blanks, and
// the 69 bytes before record 1 are blanks.
std::string BuildMessageFile(const std::map<int, std::string>& messages);

// The package's default message text (data/messages.txt), built into the programs, and its
// messages; the installed default Kestrel.dat is made from the same text.
std::string_view DefaultMessageText();
const std::map<int, std::string>& DefaultMessages();

}  // namespace nodlog

#endif  // NODLOG_TOOLS_MESSAGES_MESSAGE_TEXT_H_
