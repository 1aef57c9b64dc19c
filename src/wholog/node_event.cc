#include "wholog/node_event.h"

#include <utility>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "wholog/bulletin.h"
#include "wholog/pcboard_files.h"
#include "wholog/run_state.h"
#include "wholog/status_window.h"
#include "wholog/who_file.h"

namespace nodlog {

void RunNodeEvent(Program& prog, bool log_on, int node_count) {
  ProcedureScope scope(prog, Procedure::kRunNodeEvent);
  RunState state;
  state.LogOnAction = log_on;
  state.NodeCount = node_count;

  OpenWhoFile(prog, state);

  ReadPcboardDat(prog, state);
  ReadPcboardSys(prog, state);
  ApplyExcludedNames(prog, state);
  if (log_on) {
    state.Who.ZeroReserved();
    state.Who.CallerSpeed = state.SysSpeed;
    state.TimeText = state.SysTimeOn;
    state.SpeedText = state.SysSpeed;
  } else {
    ReadCallerLog(prog, state);
  }

  StatusTexts texts = DrawStatusFrame(prog, state);

  if (log_on) {
    ReadUsersRecord(prog, state);
    FillWhoRecord(prog, state);
  }

  texts = ShowCallerDetails(prog, state, std::move(texts));
  // The caller's details are on screen: the USERS file of the log-on is done with.
  prog.channels.Close(channel::kUsersFile);
  ShowCallerStatus(prog, state);

  WriteBulletin(prog, state, texts.TimeText, texts.SpeedText, texts.SecurityText);
  if (!log_on) {
    if (state.Who.UserPos > 1) ShowDone(prog);
    state.Who.Clear();
  }

  WriteWhoRecord(prog, state);
  prog.screen().SetColor(15, 0);
  prog.screen().Locate(23, 1);
  prog.channels.CloseAll();
}

}  // namespace nodlog
