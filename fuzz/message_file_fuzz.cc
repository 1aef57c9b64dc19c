// The message records: Kestrel.dat as every window reads it, and the readable text that
// kestrel builds it from.
#include <map>
#include <string>

#include "fuzz_board.h"
#include "messages/message_text.h"
#include "records/message_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = nodlog::fuzz::AsText(data, size);
  // 9:ON: the syntax window.
  nodlog::fuzz::RunWithFile("C:\\KESTREL\\Kestrel.dat", bytes, {"1:ON", "1:OFF", "9:ON"});

  std::map<int, std::string> messages;
  std::string error;
  if (nodlog::ParseMessageText(bytes, messages, error)) {
    const std::string file = nodlog::BuildMessageFile(messages);
    for (const auto& [number, text] : messages) {
      std::string record = text;
      record.resize(nodlog::kMessageRecordSize, ' ');
      nodlog::fuzz::Require(
          file.compare(nodlog::MessageOffset(number), record.size(), record) == 0,
          "message " + std::to_string(number) + " is not where Kestrel.dat keeps it");
    }
  }
  return 0;
}
