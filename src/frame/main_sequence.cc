#include "frame/main_sequence.h"

#include <new>
#include <string>

#include "frame/command_tail.h"
#include "frame/error_trap.h"
#include "frame/message_file.h"
#include "frame/options.h"
#include "frame/where_code.h"
#include "platform/exit_status.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// The tone that goes with the no-sharing message; it sounds whatever the sound option says.
constexpr int kNoShareFrequency = 1000;
constexpr double kNoShareTicks = 1;

void SetUpScreen(ScreenBuffer& screen) {
  // The screen is always 25 lines here, so only the colours and the contents are set.
  screen.SetColor(0, 0);
  screen.Clear();
  screen.Locate(1, 1);
  screen.SetColor(15, 0);
  // Spelt as the screen has always shown it.
  screen.Print("Initalizing...", true);
}

void CheckFileSharing(Program& prog) {
  // Both probes are always asked.
  const bool share = ShareInstalled(prog.platform);
  const bool novell = NovellPresent(prog.platform);
  if (share || novell || prog.NoShareCheck != 0) return;
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  prog.channels.CloseAll();
  prog.platform.Tone(kNoShareFrequency, kNoShareTicks);
  screen.Print("DOS Share / Novell not detected.  See Kestrel.doc for information.", true);
  throw ProgramEnd{exit_status::kDone, "DOS Share / Novell not detected"};
}

}  // namespace

void MainSequence(Program& prog, const Procedures& procedures) {
  ProcedureScope scope(prog, Procedure::kMainSequence);
  prog.WhereCode = where_code::kMainSequence;
  ArmTrap(prog, TrapGroup::kFrontEnd);
  LoadOptions(prog);
  OpenMessageFile(prog);
  SetUpScreen(prog.screen());
  CheckFileSharing(prog);
  prog.windows.ResetWindowTables();
  CheckConfiguration(prog);

  const std::string tail = CleanCommandTail(prog.platform.CommandTail());
  if (Trim(tail).empty()) {
    const std::string why = "no argument";
    if (procedures.syntax_screen) procedures.syntax_screen(prog, why);
    ScreenBuffer& screen = prog.screen();
    screen.SetColor(15, 0);
    screen.Clear();
    prog.channels.CloseAll();
    throw ProgramEnd{exit_status::kDone, why};
  }
  if (procedures.who_called_run) procedures.who_called_run(prog, tail);
  prog.channels.CloseAll();
}

int RunProgram(Platform& platform, const Procedures& procedures) {
  ProgramEnd end{0};  // a completed run's, unless another end is thrown
  int16_t node = 0;
  {
    Program prog(platform);
    try {
      ProcedureScope scope(prog, Procedure::kProgramStart);
      ArmTrap(prog, TrapGroup::kFrontEnd);
      prog.WhereCode = where_code::kProgramStart;
      prog.FrontEndTrap.TrapRetryCount = 0;
      prog.RunTrap.TrapRetryCount = 0;
      MainSequence(prog, procedures);
    } catch (ProgramEnd& ended) {
      end = std::move(ended);
    } catch (const Failure& f) {
      // A failure raised outside every trapped step (memory running out in plain code):
      // it is still reported, and ends the run with its number.
      end = EndForEscapedFailure(prog, f);
    } catch (const std::bad_alloc&) {
      end = EndForEscapedFailure(prog, Failure{failure::kOutOfMemory});
    }
    prog.channels.CloseAll();
    node = prog.NodeNumber;
  }
  platform.Finish();
  if (!end.what.empty()) platform.NoteEnd(EndLine(node, end));
  return end.status;
}

std::string EndLine(int16_t node, const ProgramEnd& end) {
  std::string line = "nodlog: ";
  // NodeNumber is 0 until the argument is read, and for a node field that is no number.
  if (node != 0) line += "node " + std::to_string(node) + ": ";
  return line + end.what + " (exit " + std::to_string(end.status) + ")";
}

}  // namespace nodlog
