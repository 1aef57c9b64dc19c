#include "frame/error_trap.h"

#include <string>

#include "frame/error_box.h"
#include "frame/error_log.h"
#include "frame/failure_report.h"
#include "support/files.h"
#include "support/strings.h"
#include "textwin/print_mode.h"

namespace nodlog {
namespace {

// Retries of permission-denied failures that one copy makes in a run.
constexpr int kMaxRetries = 40;

constexpr double kRetryWaitSeconds = 5;
constexpr double kReportWaitSeconds = 10;

// Element 2 of a report is printed from row 15, column 12 and wraps at column 80; this is
// what fits before the last cell of the screen, so a long file name never scrolls the box.
constexpr size_t kSecondLineRoom =
    (ScreenBuffer::kCols - 12 + 1) + (ScreenBuffer::kRows - 15) * ScreenBuffer::kCols;

// Marks a copy busy for the time of its report; a retry makes it idle again.
class BusyMark {
 public:
  BusyMark(Program& prog, TrapCopy& copy, const Failure& f) : copy_(copy) {
    copy_.nested = prog.FrontEndTrap.busy || prog.RunTrap.busy;
    copy_.busy = true;
    copy_.reporting = f.number;
    copy_.reporting_file = f.path.empty() ? std::string() : ErrorFileName(prog, f.path);
    copy_.reporting_cause = f.cause;
  }
  ~BusyMark() {
    copy_.busy = false;
    copy_.nested = false;
  }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  TrapCopy& copy_;
};

// The end's text when failure `number` stopped the report of failure `reported`.
std::string WhileReporting(int16_t number, int16_t reported) {
  return "Error " + std::to_string(number) + " while reporting error " + std::to_string(reported);
}

// `text` with what the host refused, in brackets, when there is something to add.
std::string WithCause(const std::string& text, const std::string& cause) {
  return cause.empty() ? text : text + " (" + cause + ")";
}

// The standard-error line when failure `again` stopped the report of `first` (its number,
// the file it concerns and the host's cause as the BusyMark keeps them): both numbers, the
// first failure's file, and the file the report could not write.
std::string WhileReportingLine(const Program& prog, const Failure& again, int16_t first,
                               const std::string& first_file, const std::string& first_cause) {
  std::string line = WhileReporting(again.number, first);
  if (!first_file.empty()) line += WithCause(" on " + first_file, first_cause);
  if (!again.path.empty()) {
    const bool log = UpperCase(again.path) == UpperCase(ErrorLogPath(prog));
    line += WithCause(
        (log ? ": the log " : ": ") + again.path + (log ? " could not be written" : std::string()),
        again.cause);
  }
  return line;
}

// A failure while every copy that could serve it is busy: one line on the console naming
// the failure whose report was under way and the one that stopped it.
[[noreturn]] void EndInsideTrap(Program& prog, const Failure& f) {
  const TrapCopy* reporting = nullptr;
  for (const TrapCopy* copy : {&prog.FrontEndTrap, &prog.RunTrap}) {
    if (copy->busy && !copy->nested) reporting = copy;
  }
  const int16_t reported = reporting ? reporting->reporting : f.number;
  const std::string line = reporting
                               ? WhileReportingLine(prog, f, reported, reporting->reporting_file,
                                                    reporting->reporting_cause)
                               : WhileReportingLine(prog, f, reported, "", "");
  prog.channels.CloseAll();
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(15, 0);
  screen.Locate(23, 1);
  screen.Print(WhileReporting(f.number, reported) + ".  Exiting...", true);
  throw ProgramEnd{exit_status::kTrapExhausted, line};
}

void PrintInRetryWindow(Program& prog, int row, int fg, const std::string& text) {
  prog.windows.PrintAt(row, 2, fg, 7, print_mode::kStayOnRow, text);
}

// Permission denied: returns to repeat the step, or ends the program after the last retry.
void ReportPermissionDenied(Program& prog, TrapCopy& copy, const std::string& file_name) {
  // clang-format off
  prog.windows.OpenTextWindow({.handle = 7, .top = 14, .left = 12, .bottom = 19, .right = 68,
                               .text_fg = 0, .text_bg = 7, .border_fg = 4, .border_bg = 7,
                               .title_fg = 15, .movable = 0, .closable = 0, .sizable = 0,
                               .modal = -1, .border_style = 1, .title = " Error !"});
  // clang-format on

  const std::string denied = "  Permission denied opening file :";
  const std::string file_line = "  " + file_name;
  PrintInRetryWindow(prog, 1, 4, denied);
  PrintInRetryWindow(prog, 2, 4, file_line);
  PrintInRetryWindow(prog, 4, 0, "  " + CodeLine(prog.WhereCode));
  prog.windows.DrawWindowRule(3);

  if (copy.TrapRetryCount == 1) {
    WriteErrorLog(prog, denied);
    // The file line twice, on purpose: KESTREL.ERR keeps the sequence it has always had.
    WriteErrorLog(prog, file_line);
    WriteErrorLog(prog, file_line);
    WriteErrorLog(prog, prog.ErrorLines[4]);
  }

  if (copy.TrapRetryCount < kMaxRetries) {
    const std::string retry =
        "  ReTry #" + std::to_string(copy.TrapRetryCount + 1) + " in 5 Seconds";
    PrintInRetryWindow(prog, 6, 0, retry);
    WriteErrorLog(prog, retry);
    WaitSecondsOrKey(prog.platform, kRetryWaitSeconds);
    ++copy.TrapRetryCount;
    prog.windows.CloseTextWindow(7);
    return;
  }

  const std::string abort = "  Tried " + std::to_string(copy.TrapRetryCount) + " Times.  Aborting.";
  PrintInRetryWindow(prog, 6, 0, abort);
  WriteErrorLog(prog, abort);
  prog.platform.Tone(1000, 1.5);
  prog.platform.Tone(100, 0.5);
  WaitSecondsOrKey(prog.platform, kReportWaitSeconds);
  prog.channels.CloseAll();
  prog.windows.CloseTextWindow(7);
  prog.screen().SetColor(15, 0);
  prog.screen().Locate(23, 1);
  // The file stayed held: the run did not do its job, and the batch file must see that.
  throw ProgramEnd{failure::kPermissionDenied, Trim(denied) + " " + file_name + ", " + Trim(abort)};
}

[[noreturn]] void ReportAndEnd(Program& prog, TrapGroup group, const Failure& f,
                               const std::string& file_name) {
  const int16_t number = f.number;
  const MemoryFigures memory =
      number == failure::kOutOfMemory ? prog.platform.Memory() : MemoryFigures{};
  ReportLines lines = ReportLinesFor(number, group, prog.WhereCode, file_name, memory);
  prog.ErrorLines[1] = std::move(lines.first);
  prog.ErrorLines[2] = std::move(lines.second);

  WriteErrorLog(prog, prog.ErrorLines[1]);
  // The log is all an unattended node leaves, so it names the file too.
  if (ReportNamesFile(number)) WriteErrorLog(prog, "  " + prog.ErrorLines[2]);
  WriteErrorLog(prog, "  " + CodeLine(prog.WhereCode));

  prog.platform.Tone(1000, 2);
  prog.platform.Tone(300, 1);
  prog.platform.Tone(1000, 3);

  ErrorBox(prog);
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(0, 7);
  screen.Locate(12, 12);
  screen.Print(prog.ErrorLines[1], false);
  screen.Locate(15, 12);
  screen.Print(std::string_view(prog.ErrorLines[2]).substr(0, kSecondLineRoom), false);

  WaitSecondsOrKey(prog.platform, kReportWaitSeconds);
  prog.channels.CloseAll();
  screen.SetColor(15, 0);
  screen.Locate(23, 1);
  throw ProgramEnd{number, ReportEndLine(number, {prog.ErrorLines[1], prog.ErrorLines[2]},
                                         f.path.empty() ? std::string() : file_name, f.cause)};
}

}  // namespace

void ArmTrap(Program& prog, TrapGroup group) { TrapOf(prog, group).active = true; }

TrapCopy& TrapOf(Program& prog, TrapGroup group) {
  return group == TrapGroup::kFrontEnd ? prog.FrontEndTrap : prog.RunTrap;
}

std::optional<TrapGroup> ServingGroup(const Program& prog) {
  auto of = [&](TrapGroup g) -> const TrapCopy& {
    return g == TrapGroup::kFrontEnd ? prog.FrontEndTrap : prog.RunTrap;
  };
  for (auto it = prog.procedures.rbegin(); it != prog.procedures.rend(); ++it) {
    if (of(*it).active && !of(*it).busy) return *it;
  }
  // Below every procedure lies the program start, which FrontEndTrap serves.
  const TrapCopy& front = prog.FrontEndTrap;
  if (front.active && !front.busy) return TrapGroup::kFrontEnd;
  if (!front.busy && !prog.RunTrap.busy && !prog.RunTrap.active) return TrapGroup::kFrontEnd;
  return std::nullopt;
}

void HandleFailure(Program& prog, const Failure& f) {
  if (f.utility && prog.UtilErrorArmed) UtilErrorExit(prog.platform, f.number);
  const std::optional<TrapGroup> group = ServingGroup(prog);
  if (!group) EndInsideTrap(prog, f);
  BusyMark busy(prog, TrapOf(prog, *group), f);
  ReportFailure(prog, *group, f);
}

ProgramEnd EndForEscapedFailure(Program& prog, const Failure& f) {
  const auto while_reporting = [&](const Failure& again) {
    const std::string file = f.path.empty() ? std::string() : ErrorFileName(prog, f.path);
    return ProgramEnd{again.number, WhileReportingLine(prog, again, f.number, file, f.cause)};
  };
  try {
    HandleFailure(prog, f);
  } catch (ProgramEnd& end) {
    return std::move(end);
  } catch (const Failure& again) {
    return while_reporting(again);
  } catch (const std::bad_alloc&) {
    return while_reporting(Failure{failure::kOutOfMemory});
  }
  // A permission-denied report returns to repeat a step that is not there.
  return ProgramEnd{
      f.number, ReportInOneLine("Permission denied opening file :", ErrorFileName(prog, f.path))};
}

void ReportFailure(Program& prog, TrapGroup group, const Failure& f) {
  TrapCopy& copy = TrapOf(prog, group);
  const int16_t number = f.number;
  const std::string file_name = ErrorFileName(prog, f.path);
  OpenErrorLog(prog, group);
  if (copy.TrapRetryCount == 0 || copy.TrapRetryCount == 1) {
    WriteErrorLog(prog, std::string(63, '*'));
    WriteErrorLog(prog, StampLine(prog.platform.Date(), prog.platform.Time()));
  }
  if (number == failure::kPermissionDenied) {
    ReportPermissionDenied(prog, copy, file_name);
  } else {
    ReportAndEnd(prog, group, f, file_name);
  }
}

}  // namespace nodlog
