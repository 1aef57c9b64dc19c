#include "wholog/status_window.h"

#include <string>
#include <string_view>
#include <utility>

#include "frame/channels.h"
#include "frame/message_file.h"
#include "records/message_numbers.h"
#include "support/strings.h"
#include "textwin/print_mode.h"

namespace nodlog {
namespace {

constexpr int kStatusRow = 9;
const std::string kBlankStatus(25, ' ');

// `text` as CenterInField shows it and as it trims it; arms the string utilities' fallback
// end.
struct CenteredText {
  std::string shown;
  std::string trimmed;
};
CenteredText Centered(Program& prog, std::string text, int width) {
  prog.UtilErrorArmed = true;
  std::string shown = CenterInField(text, width);
  return {std::move(shown), std::move(text)};
}

void ShowStatus(Program& prog, std::string_view text) {
  prog.windows.PrintAt(kStatusRow, 1, 14, 4, print_mode::kCentred, text);
}

void EraseStatus(Program& prog) {
  prog.windows.PrintAt(kStatusRow, 1, 14, 7, print_mode::kCentred, kBlankStatus);
}

}  // namespace

WindowSpec StatusWindowSpec() {
  // clang-format off
  return {.handle = 3, .top = 8, .left = 12, .bottom = 18, .right = 68, .text_fg = 0,
          .text_bg = 7, .border_fg = 1, .border_bg = 7, .title_fg = 14, .movable = 0,
          .closable = 0, .sizable = 0, .modal = -1, .border_style = 1, .title = ""};
  // clang-format on
}

StatusTexts DrawStatusFrame(Program& prog, const RunState& state) {
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  prog.ErrorLines[1] = ReadMessage(prog, message::kCallerOnNode) + " ";
  prog.ErrorLines[3] = ReadMessage(prog, message::kCallerName);
  prog.ErrorLines[4] = ReadMessage(prog, message::kSecurity);
  prog.windows.OpenTextWindow(StatusWindowSpec());

  prog.windows.PrintAt(0, 1, 15, 4, print_mode::kCentred, " KestrelKit v1.0  Who Called ");
  prog.windows.PrintAt(12, 1, 15, 1, print_mode::kCentred, kStatusNotice);
  prog.windows.PrintAt(1, 19, 4, 7, print_mode::kWrapped, prog.ErrorLines[1]);
  prog.windows.PrintAt(3, 7, 4, 7, print_mode::kWrapped, prog.ErrorLines[3]);
  prog.windows.PrintAt(5, 8, 4, 7, print_mode::kWrapped, "City  State");
  prog.windows.PrintAt(3, 42, 4, 7, print_mode::kWrapped, prog.ErrorLines[4]);
  prog.windows.PrintAt(5, 44, 4, 7, print_mode::kWrapped, "Node#");
  prog.windows.PrintAt(3, 32, 4, 7, print_mode::kWrapped,
                       state.LogOnAction ? "Time In" : "Time Out");
  prog.windows.PrintAt(5, 33, 4, 7, print_mode::kWrapped, "Speed");
  StatusTexts texts;
  CenteredText time = Centered(prog, state.TimeText, 5);
  prog.windows.PrintAt(4, 32, 15, 4, print_mode::kWrapped, " " + time.shown + " ");
  texts.TimeText = std::move(time.trimmed);
  CenteredText speed = Centered(prog, state.SpeedText, 5);
  prog.windows.PrintAt(6, 32, 15, 4, print_mode::kWrapped, " " + speed.shown + " ");
  texts.SpeedText = std::move(speed.trimmed);

  prog.windows.DrawWindowRule(2);
  prog.windows.PrintAt(2, 1, 14, 1, print_mode::kCentred,
                       ReadMessage(prog, message::kCallerDetails) + " ");
  prog.windows.DrawWindowRule(7);
  prog.windows.PrintAt(7, 1, 14, 1, print_mode::kCentred, " Status ");
  ShowStatus(prog, " Reading Caller Log ");

  // All the digits of the node: a box of three shows nodes up to 999 whole.
  texts.NodeText = " " + std::to_string(prog.NodeNumber);
  return texts;
}

StatusTexts ShowCallerDetails(Program& prog, const RunState& state, StatusTexts texts) {
  prog.windows.PrintAt(4, 2, 15, 4, print_mode::kStayOnRow, state.Who.CallerName);
  prog.windows.PrintAt(6, 2, 15, 4, print_mode::kStayOnRow, state.Who.CallerCity);
  CenteredText security = Centered(prog, std::to_string(state.Who.CallerSecurity), 3);
  prog.windows.PrintAt(4, 45, 15, 4, print_mode::kStayOnRow, security.shown);
  texts.SecurityText = std::move(security.trimmed);
  CenteredText node = Centered(prog, texts.NodeText, 3);
  prog.windows.PrintAt(6, 45, 15, 4, print_mode::kStayOnRow, node.shown);
  texts.NodeText = std::move(node.trimmed);
  return texts;
}

void ShowCallerStatus(Program& prog, const RunState& state) {
  EraseStatus(prog);
  if (state.Who.UserPos <= 1) {
    ShowStatus(prog, " Sysop OnLine ");
  } else {
    ShowStatus(prog, " Writing BLT File ");
  }
}

void ShowDone(Program& prog) {
  EraseStatus(prog);
  ShowStatus(prog, " Done! ");
}

}  // namespace nodlog
