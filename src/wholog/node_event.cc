#include "wholog/node_event.h"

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

  DrawStatusFrame(prog, state);

  if (log_on) {
    ReadUsersRecord(prog, state);
    FillWhoRecord(prog, state);
  }

  ShowCallerDetails(prog, state);

  WriteBulletin(prog, state);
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
