// Placeholder; the message file and prompt replace this file.
#include "frame/message_file.h"

namespace nodlog {
void OpenMessageFile(Program&) {}
std::string ReadMessage(Program&, int) { return {}; }
void Beep(Program&) {}
void ContinuePrompt(Program&) {}
}  // namespace nodlog
