#include "wholog/who_called_run.h"

#include <array>
#include <string>

#include "frame/error_trap.h"
#include "frame/file_code.h"
#include "frame/message_file.h"
#include "frame/options.h"
#include "frame/where_code.h"
#include "platform/exit_status.h"
#include "records/message_numbers.h"
#include "records/package_names.h"
#include "support/strings.h"
#include "textwin/print_mode.h"
#include "wholog/node_event.h"

namespace nodlog {
namespace {

constexpr int kArgumentFields = 3;

// The two windows that end the run share their frame: window 1, black on grey text in a
// red on grey single-line border, modal, no title.
WindowSpec EndWindow(int top, int bottom) {
  // clang-format off
  return {.handle = 1, .top = top, .left = 10, .bottom = bottom, .right = 70, .text_fg = 0,
          .text_bg = 7, .border_fg = 4, .border_bg = 7, .title_fg = 15, .movable = 0,
          .closable = 0, .sizable = 0, .modal = -1, .border_style = 1, .title = ""};
  // clang-format on
}

[[noreturn]] void EndAfterWindow(Program& prog, const std::string& why) {
  prog.channels.CloseAll();
  prog.screen().SetColor(15, 0);
  prog.screen().Locate(23, 1);
  throw ProgramEnd{exit_status::kDone, why};
}

}  // namespace

NodeArgument ParseNodeArgument(const std::string& argument) {
  std::array<std::string, kArgumentFields> fields{};
  SplitFields(argument, ":", fields);
  NodeArgument parsed;
  parsed.node_field = Trim(fields[0]);
  const double number = RoundHalfEven(ReadNumber(fields[0]));
  parsed.node_fits = number >= -32768.0 && number <= 32767.0;
  if (parsed.node_fits) parsed.node = ToInt16(number);
  const std::string action = Trim(UpperCase(fields[1]));
  parsed.action_valid = action == "ON" || action == "OFF";
  parsed.log_on = action == "ON";
  return parsed;
}

void WhoCalledRun(Program& prog, const std::string& argument) {
  ProcedureScope scope(prog, Procedure::kWhoCalledRun);
  ArmTrap(prog, TrapGroup::kRun);
  LoadOptions(prog);
  prog.windows.HideMousePointer();

  const NodeArgument parsed = ParseNodeArgument(argument);
  prog.NodeNumber = parsed.node;
  // The action is judged before any file of the run is opened.
  if (!parsed.action_valid) {
    SyntaxScreen(prog, "the action of " + Trim(argument) + " is neither ON nor OFF");
  }
  // A number no node number holds has no record either; it is told at once, without the
  // wait of a trapped failure.
  if (!parsed.node_fits) {
    SyntaxScreen(prog, "node " + parsed.node_field + " is beyond the node numbers 1 to 32767");
  }

  OpenMessageFile(prog);

  prog.FileCode = file_code::kNodeConfig;
  const std::string path = prog.HomeDir + package_file::kNodeConfig;
  Step(prog, [&] {
    prog.channels.Open(channel::kPackageFile, prog.platform, path, FileMode::kBinary,
                       FileAccess::kRead);
  });
  const int64_t length =
      Step(prog, [&] { return prog.channels.Get(channel::kPackageFile).Length(); });
  constexpr auto kRecord = static_cast<int64_t>(NodeConfigRecord::kSize);
  if (!NodeConfigHasRecord(length)) {
    NotConfiguredWindow(prog, "not configured: " +
                                  LengthFault(path, length, "at least " + std::to_string(kRecord)));
  }
  const int node_count = NodeConfigRecord::NodeCount(length);
  if (prog.NodeNumber < 1 || prog.NodeNumber > node_count) {
    SyntaxScreen(prog, "no record in " + path + ", which holds " + std::to_string(node_count) +
                           (node_count == 1 ? " node" : " nodes"));
  }

  std::string record = Step(prog, [&] {
    return prog.channels.Get(channel::kPackageFile)
        .Get(kRecord * (prog.NodeNumber - 1) + 1, NodeConfigRecord::kSize);
  });
  record.resize(NodeConfigRecord::kSize, '\0');
  prog.NodeConfig = NodeConfigRecord::Parse(record);
  prog.channels.Close(channel::kPackageFile);

  RunNodeEvent(prog, parsed.log_on, node_count);
}

void SyntaxScreen(Program& prog, const std::string& why) {
  ProcedureScope scope(prog, Procedure::kSyntaxScreen);
  prog.WhereCode = where_code::kSyntaxScreen;
  ArmTrap(prog, TrapGroup::kRun);
  prog.screen().SetColor(15, 0);
  prog.screen().Clear();
  OpenMessageFile(prog);

  prog.windows.OpenTextWindow(EndWindow(9, 15));
  prog.windows.PrintAt(0, 1, 4, 7, print_mode::kCentred, " KestrelKit Package v1.0 ");
  prog.windows.PrintAt(2, 1, 1, 7, print_mode::kCentred,
                       "KestrelKit Who Called Command Line Syntax");
  prog.windows.PrintAt(4, 1, 0, 7, print_mode::kLine, "  Nodlog NodeNumber:Action");
  prog.windows.PrintAt(6, 1, 0, 7, print_mode::kCentred,
                       "(NodeNumber is the PCBoard node number to check.)");
  // Printed on the last interior row: its line end scrolls the interior up one line.
  prog.windows.PrintAt(7, 1, 0, 7, print_mode::kCentred,
                       "(Action is either ON or OFF (LogON or LogOFF.)");

  ContinuePrompt(prog);
  // The window stays on the screen.
  EndAfterWindow(prog, why);
}

void NotConfiguredWindow(Program& prog, const std::string& why) {
  ProcedureScope scope(prog, Procedure::kNotConfiguredWindow);
  prog.WhereCode = where_code::kNotConfiguredWindow;
  ArmTrap(prog, TrapGroup::kRun);
  OpenMessageFile(prog);

  // Drawn over whatever the screen shows.
  prog.windows.OpenTextWindow(EndWindow(9, 16));
  prog.windows.PrintAt(0, 1, 4, 7, print_mode::kCentred,
                       ReadMessage(prog, message::kNodeRecordMissingTitle) + " ");
  prog.windows.PrintAt(2, 1, 0, 7, print_mode::kCentred,
                       ReadMessage(prog, message::kNodeRecordMissing1));
  prog.windows.PrintAt(3, 1, 0, 7, print_mode::kCentred,
                       ReadMessage(prog, message::kNodeRecordMissing2));
  prog.windows.PrintAt(4, 1, 0, 7, print_mode::kCentred,
                       ReadMessage(prog, message::kNodeRecordMissing3));
  prog.windows.DrawWindowRule(7);
  // Printed on the last interior row: its line end scrolls the interior up one line.
  prog.windows.PrintAt(8, 13, 0, 7, print_mode::kCentred,
                       ReadMessage(prog, message::kNodeRecordMissingHint));

  ContinuePrompt(prog);
  prog.windows.CloseTextWindow(1);
  EndAfterWindow(prog, why);
}

}  // namespace nodlog
