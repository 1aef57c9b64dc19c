#include "frame/error_trap.h"

namespace nodlog {

void ArmTrap(Program& prog, TrapGroup group) {
  (group == TrapGroup::kFrontEnd ? prog.FrontEndTrap : prog.RunTrap).active = true;
}

// Until the trap's reports are built: every failure ends the run with its number.
void HandleFailure(Program& prog, const Failure& f) {
  prog.channels.CloseAll();
  throw ProgramEnd{f.number};
}

}  // namespace nodlog
