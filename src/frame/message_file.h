#ifndef NODLOG_FRAME_MESSAGE_FILE_H_
#define NODLOG_FRAME_MESSAGE_FILE_H_

#include <string>

#include "frame/program.h"

namespace nodlog {

// Reloads the options and (re)opens Kestrel.dat on channel::kMessageFile; ends the
// program with its message when the file does not exist.
void OpenMessageFile(Program& prog);
// Record n (from 1) of Kestrel.dat: the 70 bytes at offset 70n - 1, trailing blanks
// removed. Bytes beyond the end of the file are simply missing.
std::string ReadMessage(Program& prog, int n);
// The short signal tone, or nothing when sound is off.
void Beep(Program& prog);
// "Press a key to continue" on line 25; returns after a key, a mouse-button change, or
// about 5 seconds.
void ContinuePrompt(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_FRAME_MESSAGE_FILE_H_
