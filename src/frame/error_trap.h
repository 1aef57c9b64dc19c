#ifndef NODLOG_FRAME_ERROR_TRAP_H_
#define NODLOG_FRAME_ERROR_TRAP_H_

#include <new>
#include <utility>

#include "frame/program.h"

namespace nodlog {

// Makes the copy of `group` active for the rest of the run.
void ArmTrap(Program& prog, TrapGroup group);

// Marks the code of its lifetime as belonging to a procedure of `group`: a failure is
// served by that group's copy when it is active and not busy, otherwise by the copy of the
// nearest calling procedure that is.
class ProcedureScope {
 public:
  ProcedureScope(Program& prog, TrapGroup group) : prog_(prog) { prog_.procedures.push_back(group); }
  ~ProcedureScope() { prog_.procedures.pop_back(); }
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;

 private:
  Program& prog_;
};

// Reports `f` through the serving copy. Returns only when the failing step is to be
// repeated; every other outcome throws ProgramEnd.
void HandleFailure(Program& prog, const Failure& f);

// Runs one trapped step: on a failure the trap reports it and either ends the program or
// returns here, and the step runs again. Nothing continues past a failed step.
template <typename F>
auto Step(Program& prog, F&& step) -> decltype(step()) {
  for (;;) {
    try {
      return step();
    } catch (const Failure& f) {
      HandleFailure(prog, f);
    } catch (const std::bad_alloc&) {
      HandleFailure(prog, Failure{failure::kOutOfMemory});
    }
  }
}

}  // namespace nodlog

#endif  // NODLOG_FRAME_ERROR_TRAP_H_
