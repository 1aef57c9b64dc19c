#include "frame/message_file.h"

#include <string>

#include "frame/error_trap.h"
#include "frame/file_code.h"
#include "frame/options.h"
#include "frame/where_code.h"
#include "platform/exit_status.h"
#include "records/message_record.h"
#include "records/package_names.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr int kDefaultBeepFrequency = 1000;
constexpr int kSilentFrequency = 7000;  // this and every higher frequency: no beep
constexpr double kBeepTicks = 0.5;

constexpr int kPromptRow = 25;
constexpr int kPromptSeconds = 5;
constexpr int kWaitsPerSecond = 9;
constexpr int kTicksPerWait = 2;

}  // namespace

void OpenMessageFile(Program& prog) {
  ProcedureScope scope(prog, Procedure::kOpenMessageFile);
  LoadOptions(prog);
  prog.channels.Close(channel::kMessageFile);
  prog.FileCode = file_code::kMessageFile;
  const std::string path = prog.HomeDir + package_file::kMessages;
  if (!FileExists(prog.platform, path)) {
    ScreenBuffer& screen = prog.screen();
    screen.SetColor(15, 0);
    screen.Clear();
    screen.Print("KestrelKit Text File Not Found!", true);
    screen.Print("File name : " + path, true);
    screen.Print("Exiting", true);
    prog.channels.CloseAll();
    throw ProgramEnd{exit_status::kDone, "text file " + AbsentFileText(prog.platform, path, path)};
  }
  // Read and write access, as every node has always opened it; nothing writes it.
  Step(prog, [&] {
    prog.channels.Open(channel::kMessageFile, prog.platform, path, FileMode::kBinary,
                       FileAccess::kReadWrite);
  });
}

std::string ReadMessage(Program& prog, int n) {
  ProcedureScope scope(prog, Procedure::kReadMessage);
  std::string text = Step(prog, [&] {
    // 1-based position of the record's first byte.
    const int64_t position = static_cast<int64_t>(kMessageRecordSize) * n;
    return prog.channels.Get(channel::kMessageFile).Get(position, kMessageRecordSize);
  });
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

void Beep(Program& prog) {
  ProcedureScope scope(prog, Procedure::kBeep);
  prog.WhereCode = where_code::kBeep;
  if (prog.SoundEnabled == 0) return;
  const int frequency = prog.Options.BeepFrequency;
  if (frequency > 0 && frequency < kSilentFrequency) {
    prog.platform.Tone(frequency, kBeepTicks);
  } else if (frequency <= 0) {
    prog.platform.Tone(kDefaultBeepFrequency, kBeepTicks);
  }
}

void ContinuePrompt(Program& prog) {
  ProcedureScope scope(prog, Procedure::kContinuePrompt);
  Beep(prog);
  const MouseState at_start = prog.windows.ReadMouse();
  ScreenBuffer& screen = prog.screen();

  prog.UtilErrorArmed = true;
  screen.Locate(kPromptRow, 1);
  screen.SetColor(15, 1);
  std::string prompt = "Press a key to continue";
  screen.Print(CenterText(prompt), false);

  for (int second = 1; second <= kPromptSeconds; ++second) {
    // The keyboard is looked at once a second; the key is consumed and otherwise ignored.
    const bool key = prog.platform.ReadKey().has_value();
    screen.Locate(kPromptRow, 1);
    screen.Print(" " + std::to_string(second) + " ", false);
    bool button_changed = false;
    for (int wait = 0; wait < kWaitsPerSecond; ++wait) {
      WaitTicks(prog.platform, kTicksPerWait);
      const MouseState now = prog.windows.ReadMouse();
      button_changed = now.left != at_start.left || now.right != at_start.right;
      if (button_changed || key) break;
    }
    if (button_changed || key) break;
  }

  screen.Locate(kPromptRow, 1);
  screen.SetColor(15, 1);
  std::string blank;
  screen.Print(CenterText(blank), false);
}

}  // namespace nodlog
