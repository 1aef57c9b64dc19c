#include "wholog/status_window.h"

#include <string>
#include <string_view>

#include "frame/channels.h"
#include "frame/message_file.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr int kStatusRow = 9;
const std::string kBlankStatus(25, ' ');

void PrintAt(Program& prog, int row, int col, int fg, int bg, int mode, std::string_view text) {
  TextWindows& w = prog.windows;
  w.SetWindowCursor(row, col);
  w.SetWindowColors(fg, bg);
  w.PrintInWindow(mode, text);
}

// CenterInField, which arms the string utilities' fallback end.
std::string Centered(Program& prog, std::string& field, int width) {
  prog.UtilErrorArmed = true;
  return CenterInField(field, width);
}

void ShowStatus(Program& prog, std::string_view text) {
  PrintAt(prog, kStatusRow, 1, 14, 4, 4, text);
}

void EraseStatus(Program& prog) { PrintAt(prog, kStatusRow, 1, 14, 7, 4, kBlankStatus); }

}  // namespace

WindowSpec StatusWindowSpec() {
  WindowSpec spec;
  spec.handle = 3;
  spec.top = 8;
  spec.left = 12;
  spec.bottom = 18;
  spec.right = 68;
  spec.text_fg = 0;
  spec.text_bg = 7;
  spec.border_fg = 1;
  spec.border_bg = 7;
  spec.title_fg = 14;
  spec.movable = 0;
  spec.closable = 0;
  spec.sizable = 0;
  spec.modal = -1;
  spec.border_style = 1;
  return spec;
}

void DrawStatusFrame(Program& prog, RunState& state) {
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Clear();
  prog.ErrorLines[1] = ReadMessage(prog, 146) + " ";
  prog.ErrorLines[3] = ReadMessage(prog, 147);
  prog.ErrorLines[4] = ReadMessage(prog, 112);
  prog.windows.OpenTextWindow(StatusWindowSpec());

  PrintAt(prog, 0, 1, 15, 4, 4, " KestrelKit v1.0  Who Called ");
  PrintAt(prog, 12, 1, 15, 1, 4, kStatusNotice);
  PrintAt(prog, 1, 19, 4, 7, 3, prog.ErrorLines[1]);
  PrintAt(prog, 3, 7, 4, 7, 3, prog.ErrorLines[3]);
  PrintAt(prog, 5, 8, 4, 7, 3, "City  State");
  PrintAt(prog, 3, 42, 4, 7, 3, prog.ErrorLines[4]);
  PrintAt(prog, 5, 44, 4, 7, 3, "Node#");
  PrintAt(prog, 3, 32, 4, 7, 3, state.LogOnAction ? "Time In" : "Time Out");
  PrintAt(prog, 5, 33, 4, 7, 3, "Speed");
  PrintAt(prog, 4, 32, 15, 4, 3, " " + Centered(prog, state.TimeText, 5) + " ");
  PrintAt(prog, 6, 32, 15, 4, 3, " " + Centered(prog, state.SpeedText, 5) + " ");

  prog.windows.DrawWindowRule(2);
  PrintAt(prog, 2, 1, 14, 1, 4, ReadMessage(prog, 148) + " ");
  prog.windows.DrawWindowRule(7);
  PrintAt(prog, 7, 1, 14, 1, 4, " Status ");
  ShowStatus(prog, " Reading Caller Log ");

  // All the digits of the node: a box of three shows nodes up to 999 whole.
  state.NodeText = " " + std::to_string(prog.NodeNumber);
}

void ShowCallerDetails(Program& prog, RunState& state) {
  state.SecurityText = std::to_string(state.Who.CallerSecurity);
  PrintAt(prog, 4, 2, 15, 4, -1, state.Who.CallerName);
  PrintAt(prog, 6, 2, 15, 4, -1, state.Who.CallerCity);
  PrintAt(prog, 4, 45, 15, 4, -1, Centered(prog, state.SecurityText, 3));
  PrintAt(prog, 6, 45, 15, 4, -1, Centered(prog, state.NodeText, 3));
  prog.channels.Close(channel::kUsersFile);

  EraseStatus(prog);
  if (state.Who.UserPos <= 1) {
    EraseStatus(prog);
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
