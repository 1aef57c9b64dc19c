#ifndef NODLOG_FRAME_ERROR_TRAP_H_
#define NODLOG_FRAME_ERROR_TRAP_H_

#include <new>
#include <optional>
#include <utility>

#include "frame/procedure_groups.h"
#include "frame/program.h"

namespace nodlog {

namespace exit_status {
// A failure that no copy of the trap could report. Every other failure a run the trap ends
// returns its failure number, and every end that shows its window returns kDone.
inline constexpr int kTrapExhausted = 255;
}  // namespace exit_status

// Makes the copy of `group` active for the rest of the run.
void ArmTrap(Program& prog, TrapGroup group);

// Marks the code of its lifetime as belonging to a procedure of `group`: a failure is
// served by that group's copy when it is active and not busy, otherwise by the copy of the
// nearest calling procedure that is.
class ProcedureScope {
 public:
  // The scope of `procedure`, in its group of kProcedureGroups.
  ProcedureScope(Program& prog, Procedure procedure) : ProcedureScope(prog, GroupOf(procedure)) {}
  ProcedureScope(Program& prog, TrapGroup group) : prog_(prog) {
    prog_.procedures.push_back(group);
  }
  ~ProcedureScope() { prog_.procedures.pop_back(); }
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;

 private:
  Program& prog_;
};

// The copy of `group`.
TrapCopy& TrapOf(Program& prog, TrapGroup group);

// The group whose copy serves a failure raised now: the innermost running procedure whose
// group's copy is active and not busy, the program start (FrontEndTrap) after them all.
// With no copy active at all FrontEndTrap serves as if armed. None when every copy that
// could serve is busy reporting.
std::optional<TrapGroup> ServingGroup(const Program& prog);

// Reports `f` through the serving copy. Returns only when the failing step is to be
// repeated; every other outcome throws ProgramEnd. A utility failure goes to
// UtilErrorExit once that is armed. A failure that no copy can serve (a failure while
// reporting) ends the program at once with a one-line console report and status 255.
void HandleFailure(Program& prog, const Failure& f);

// The end of the run for a failure that reached the program's entry outside every trapped
// step: the trap reports it (there is no step to repeat, so a permission-denied failure
// ends the run after its report too). Returns the end.
ProgramEnd EndForEscapedFailure(Program& prog, const Failure& f);

// The report of failure `f` by the copy of `group`, which the caller has marked busy:
// the log entry, then the retry window and a return for permission denied (70), or the
// error box and the end of the program for every other number.
void ReportFailure(Program& prog, TrapGroup group, const Failure& f);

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
