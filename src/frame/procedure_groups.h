#ifndef NODLOG_FRAME_PROCEDURE_GROUPS_H_
#define NODLOG_FRAME_PROCEDURE_GROUPS_H_

#include "frame/program.h"

namespace nodlog {

// The procedures that run under the error trap (each opens a ProcedureScope).
enum class Procedure {
  kProgramStart,
  kMainSequence,
  kFindHomeDir,
  kLoadOptions,
  kCheckConfiguration,
  kNotConfiguredExit,
  kOpenMessageFile,
  kReadMessage,
  kBeep,
  kContinuePrompt,
  kErrorBox,
  kPcbFileMissing,
  kWhoCalledRun,
  kSyntaxScreen,
  kNotConfiguredWindow,
  kRunNodeEvent,
};

// Which copy of the trap each procedure belongs to: the one place of that rule.
struct ProcedureGroup {
  Procedure procedure;
  TrapGroup group;
};
inline constexpr ProcedureGroup kProcedureGroups[] = {
    {Procedure::kProgramStart, TrapGroup::kFrontEnd},
    {Procedure::kMainSequence, TrapGroup::kFrontEnd},
    {Procedure::kFindHomeDir, TrapGroup::kRun},
    {Procedure::kLoadOptions, TrapGroup::kFrontEnd},
    {Procedure::kCheckConfiguration, TrapGroup::kFrontEnd},
    {Procedure::kNotConfiguredExit, TrapGroup::kFrontEnd},
    {Procedure::kOpenMessageFile, TrapGroup::kFrontEnd},
    {Procedure::kReadMessage, TrapGroup::kFrontEnd},
    {Procedure::kBeep, TrapGroup::kFrontEnd},
    {Procedure::kContinuePrompt, TrapGroup::kRun},
    {Procedure::kErrorBox, TrapGroup::kFrontEnd},
    {Procedure::kPcbFileMissing, TrapGroup::kFrontEnd},
    {Procedure::kWhoCalledRun, TrapGroup::kRun},
    {Procedure::kSyntaxScreen, TrapGroup::kRun},
    {Procedure::kNotConfiguredWindow, TrapGroup::kRun},
    {Procedure::kRunNodeEvent, TrapGroup::kRun},
};

constexpr TrapGroup GroupOf(Procedure procedure) {
  for (const ProcedureGroup& entry : kProcedureGroups) {
    if (entry.procedure == procedure) return entry.group;
  }
  return TrapGroup::kFrontEnd;  // not reached: every procedure is in the table
}

}  // namespace nodlog

#endif  // NODLOG_FRAME_PROCEDURE_GROUPS_H_
