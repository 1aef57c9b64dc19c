#include "frame/error_trap.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "fake_platform.h"
#include "frame/error_log.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using FileOp = FakePlatform::FileOp;

const std::string kStars(63, '*');
const char kStamp[] = "03-06-94 (14:35) KestrelKit v1.0";

// The fake keeps what sleeps and tones are asked for; this one also keeps the screen as it
// stood at the first wait of the run, when the retry window or the error box is up.
class ScreenAtWait : public FakePlatform {
 public:
  void Sleep(double seconds) override {
    if (!at_first_wait) at_first_wait = screen;
    FakePlatform::Sleep(seconds);
  }
  std::optional<ScreenBuffer> at_first_wait;
};

// Drive C: is a temporary directory and the working directory lies on it, so
// "\KESTREL.ERR" is the file KESTREL.ERR at its top.
class ErrorTrapTest : public ::testing::Test {
 protected:
  ErrorTrapTest() {
    drive_c_ = testing::MakeTempDir("trap");
    board_.emplace(drive_c_);
    fs::create_directories(drive_c_ / "PCB");
    fs::create_directories(drive_c_ / "KESTREL");
    fake_.environment = {"KESTREL_DRIVE_C=" + drive_c_.string()};
    fake_.working_dir = drive_c_.string();
    prog_.HomeDir = "C:\\KESTREL\\";
  }
  ~ErrorTrapTest() override { fs::remove_all(drive_c_); }

  // The who-called run's position: program start and MainSequence (front end), then the
  // run, each copy armed as the start-up and the run arm them.
  void EnterRun() {
    ArmTrap(prog_, TrapGroup::kFrontEnd);
    scopes_.emplace_back(std::make_unique<ProcedureScope>(prog_, TrapGroup::kFrontEnd));
    ArmTrap(prog_, TrapGroup::kRun);
    scopes_.emplace_back(std::make_unique<ProcedureScope>(prog_, TrapGroup::kRun));
  }
  void EnterFrontEnd() {
    ArmTrap(prog_, TrapGroup::kFrontEnd);
    scopes_.emplace_back(std::make_unique<ProcedureScope>(prog_, TrapGroup::kFrontEnd));
  }

  // Runs `step` as a trapped step; the exit status when the program ended, else nullopt.
  std::optional<int> RunStep(const std::function<void()>& step) {
    try {
      Step(prog_, step);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }
  // A step that opens the node's Who.dat, where failures are injected.
  std::optional<int> OpenWhoDat() {
    return RunStep([&] {
      prog_.channels.Open(channel::kWhoFile, fake_, "C:\\KESTREL\\WHO.DAT", FileMode::kBinary,
                          FileAccess::kReadWrite);
    });
  }

  std::string Log(const std::string& dos = "\\KESTREL.ERR") {
    return board_->Exists(dos) ? board_->ReadFile(dos) : std::string("<no log>");
  }
  static std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  }
  std::string ScreenAt(int row, int col, size_t n) const {
    return fake_.screen.RowText(row).substr(col - 1, n);
  }
  std::vector<std::pair<int, double>> Tones() const {
    std::vector<std::pair<int, double>> out;
    for (const auto& t : fake_.tones) out.emplace_back(t.frequency, t.ticks);
    return out;
  }

  fs::path drive_c_;
  std::optional<board::Board> board_;
  ScreenAtWait fake_;
  Program prog_{fake_};
  std::vector<std::unique_ptr<ProcedureScope>> scopes_;
};

TEST_F(ErrorTrapTest, EveryFailureNumberOfTheTable) {
  struct Case {
    int16_t number;
    TrapGroup copy;
    int16_t file_code;
    std::string first;   // element 1: screen and log
    std::string second;  // element 2: screen only
  };
  const std::string opt = "C:\\KESTREL\\Kestrel.opt";
  const std::vector<Case> cases = {
      {7, TrapGroup::kRun, 5, "Out of memory", "Str=64*Left=256*Stack=2048"},
      {52, TrapGroup::kRun, 5, "File not found:", opt},
      {53, TrapGroup::kRun, 1, "File not found:", "C:\\KESTREL\\Kestrel.dat"},
      {57, TrapGroup::kRun, 5, "Device i/o error", "Error Code 0:66"},
      {61, TrapGroup::kRun, 3, "Disk full", "Error Code 0:66"},
      {64, TrapGroup::kRun, 4, "Bad file name: ", "C:\\KESTREL\\Kestrel.cfg"},
      {67, TrapGroup::kFrontEnd, 5, "Too many files open", "Error Code 0:66"},
      {67, TrapGroup::kRun, 5, "Too many files", "Error Code 0:66"},
      {68, TrapGroup::kRun, 5, "Device unavailable", ""},
      {69, TrapGroup::kFrontEnd, 5, "Communication-buffer overflow", ""},
      {71, TrapGroup::kRun, 5, "Disk not ready", "Error Code 0:66"},
      {72, TrapGroup::kRun, 5, "Disk-media error", "Error Code 0:66"},
      {75, TrapGroup::kFrontEnd, 5, "Path/file access error opening:", opt},
      {76, TrapGroup::kRun, 3, "Path/file access error opening:", "C:\\PCB\\PCBoard.dat"},
      {6, TrapGroup::kRun, 0, "Misc Error =  6", "Error Code 0:66"},
      {62, TrapGroup::kFrontEnd, 7, "Misc Error =  62", "Error Code 0:66"},
  };
  const std::string box_top =
      "\xDA" + std::string(24, '\xC4') + " Error! " + std::string(26, '\xC4') + "\xBF";
  const std::string box_side = "\xB3" + std::string(58, ' ') + "\xB3";
  const std::string box_bottom = "\xC0" + std::string(58, '\xC4') + "\xD9";

  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.number) +
                 (c.copy == TrapGroup::kRun ? " RunTrap" : " FrontEndTrap"));
    fs::remove(drive_c_ / "PCB" / "KESTREL.ERR");
    ScreenAtWait fake;
    fake.environment = fake_.environment;
    fake.working_dir = fake_.working_dir;
    Program prog(fake);
    prog.HomeDir = "C:\\KESTREL\\";
    prog.NodeConfig.PcboardDir = "C:\\PCB";
    prog.NodeConfig.PcboardDir.resize(50, ' ');
    prog.WhereCode = 66;
    prog.FileCode = c.file_code;
    ArmTrap(prog, TrapGroup::kFrontEnd);
    ProcedureScope start(prog, TrapGroup::kFrontEnd);
    std::optional<ProcedureScope> run;
    if (c.copy == TrapGroup::kRun) {
      ArmTrap(prog, TrapGroup::kRun);
      run.emplace(prog, TrapGroup::kRun);
    }
    // A failure that names no file of its own: the report names the announced one.
    int status = -1;
    try {
      Step(prog, [&] { throw Failure{c.number}; });
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, c.number);

    // The log lies in the node's directory and holds element 1, and element 2 too when that
    // is the file name.
    const bool names_file = c.second.find('\\') != std::string::npos;
    EXPECT_EQ(Log("\\PCB\\KESTREL.ERR"),
              names_file ? Lines({kStars, kStamp, c.first, "  " + c.second, "  Error Code 0:66"})
                         : Lines({kStars, kStamp, c.first, "  Error Code 0:66"}));
    const auto& log_open = fake.opens.back();
    EXPECT_EQ(log_open.path, "C:\\PCB\\KESTREL.ERR");
    EXPECT_EQ(log_open.mode, FileMode::kAppend);
    EXPECT_EQ(log_open.access,
              c.copy == TrapGroup::kRun ? FileAccess::kWrite : FileAccess::kReadWrite);

    EXPECT_EQ(prog.ErrorLines[1], c.first);
    EXPECT_EQ(prog.ErrorLines[2], c.second);
    const ScreenBuffer& s = fake.screen;
    EXPECT_EQ(s.RowText(10).substr(9, 60), box_top);
    for (int row = 11; row <= 16; ++row) {
      const std::string want = row == 12   ? "\xB3 " + c.first
                               : row == 15 ? "\xB3 " + c.second
                                           : std::string("\xB3");
      EXPECT_EQ(s.RowText(row).substr(9, want.size()), want) << row;
      EXPECT_EQ(s.RowText(row).substr(68, 1), "\xB3") << row;
    }
    EXPECT_EQ(s.RowText(17).substr(9, 60), box_bottom);
    EXPECT_EQ(s.At(10, 10).attr, 0x74);
    EXPECT_EQ(s.At(12, 12).attr, 0x70);
    if (!c.second.empty()) {
      EXPECT_EQ(s.At(15, 12).attr, 0x70);
    }
    EXPECT_EQ(s.At(11, 11).attr, 0x74);

    std::vector<std::pair<int, double>> tones;
    for (const auto& t : fake.tones) tones.emplace_back(t.frequency, t.ticks);
    EXPECT_EQ(tones, (std::vector<std::pair<int, double>>{{1000, 2}, {300, 1}, {1000, 3}}));
    // Tones of 6 ticks, then the 10-second wait.
    EXPECT_NEAR(fake.now, 6 + 10 * kTicksPerSecond, 2);
    // Everything closed, white on black, the cursor on row 23.
    EXPECT_FALSE(prog.channels.IsOpen(channel::kErrorLog));
    EXPECT_EQ(s.Attribute(), 0x0F);
    EXPECT_EQ(s.CursorRow(), 23);
    EXPECT_EQ(s.CursorCol(), 1);
  }
}

TEST_F(ErrorTrapTest, ErrorBoxIsDrawnOverWhateverTheScreenHeld) {
  EnterRun();
  fake_.screen.SetColor(14, 1);
  fake_.screen.Clear();
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 61);
  EXPECT_EQ(fake_.screen.At(9, 10).attr, 0x1E);
  EXPECT_EQ(fake_.screen.At(18, 10).attr, 0x1E);
  EXPECT_EQ(fake_.screen.At(12, 9).attr, 0x1E);
  EXPECT_EQ(fake_.screen.At(12, 70).attr, 0x1E);
  EXPECT_EQ(fake_.screen.At(13, 69).attr, 0x74);
}

TEST_F(ErrorTrapTest, KeyEndsTheReportWait) {
  EnterRun();
  fake_.PressKeyAt(20, 'x');
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 61);
  EXPECT_LT(fake_.now, 40);
}

TEST_F(ErrorTrapTest, PermissionDeniedRetriesTheStepAndLogsTheSequence) {
  EnterRun();
  prog_.WhereCode = 8;
  prog_.FileCode = 4;
  prog_.ErrorLines[4] = "Logging caller";
  fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, 2);

  EXPECT_EQ(OpenWhoDat(), std::nullopt);
  EXPECT_TRUE(prog_.channels.IsOpen(channel::kWhoFile));
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 2);
  EXPECT_EQ(prog_.FrontEndTrap.TrapRetryCount, 0);
  // The file held is named, not the one FileCode announced.
  const std::string file = "  C:\\KESTREL\\WHO.DAT";
  EXPECT_EQ(Log(), Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds",  //
                          kStars, kStamp, "  Permission denied opening file :", file, file,
                          "Logging caller", "  ReTry #2 in 5 Seconds"}));
  EXPECT_NEAR(fake_.now, 10 * kTicksPerSecond, 2);
  EXPECT_TRUE(fake_.tones.empty());
  // The log stays open until the next entry to the trap or the end of the run.
  EXPECT_TRUE(prog_.channels.IsOpen(channel::kErrorLog));

  // The retry window as it stood during the first wait.
  ASSERT_TRUE(fake_.at_first_wait);
  const ScreenBuffer& w = *fake_.at_first_wait;
  EXPECT_NE(w.RowText(13).find(" Error ! "), std::string::npos);
  EXPECT_EQ(w.RowText(14).substr(12, 34), "  Permission denied opening file :");
  EXPECT_EQ(w.At(14, 14).attr, 0x74);
  EXPECT_EQ(w.RowText(15).substr(12, file.size()), file);
  EXPECT_EQ(w.RowText(16).substr(10, 3), "\xC3\xC4\xC4");
  EXPECT_EQ(w.RowText(17).substr(12, 16), "  Error Code 0:8");
  EXPECT_EQ(w.At(17, 14).attr, 0x70);
  EXPECT_EQ(w.RowText(19).substr(12, 23), "  ReTry #1 in 5 Seconds");
  // Closing the window gave back the screen beneath.
  EXPECT_EQ(fake_.screen.RowText(14), std::string(80, ' '));

  // Later failures of the same copy: no asterisks, no stamp, only the retry line; and the
  // count keeps growing across steps.
  fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, 1);
  EXPECT_EQ(OpenWhoDat(), std::nullopt);
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 3);
  EXPECT_TRUE(
      Log().ends_with("Logging caller\r\n  ReTry #2 in 5 Seconds\r\n"
                      "  ReTry #3 in 5 Seconds\r\n"));

  // Another failure of that copy after the retries is logged without asterisks and stamp.
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 61);
  EXPECT_TRUE(Log().ends_with("  ReTry #3 in 5 Seconds\r\nDisk full\r\n  Error Code 0:8\r\n"));
}

TEST_F(ErrorTrapTest, KeyEndsTheRetryWait) {
  EnterRun();
  fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, 1);
  fake_.PressKeyAt(10, ' ');
  EXPECT_EQ(OpenWhoDat(), std::nullopt);
  EXPECT_LT(fake_.now, 20);
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 1);
}

TEST_F(ErrorTrapTest, FortyFirstPermissionDeniedAbortsWithSeventy) {
  EnterFrontEnd();
  prog_.FileCode = 1;
  fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, -1);
  EXPECT_EQ(OpenWhoDat(), 70);
  EXPECT_EQ(prog_.FrontEndTrap.TrapRetryCount, 40);

  const std::string file = "  C:\\KESTREL\\WHO.DAT";
  std::string want =
      Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds", kStars, kStamp,
             "  Permission denied opening file :", file, file, "", "  ReTry #2 in 5 Seconds"});
  for (int n = 3; n <= 40; ++n) want += "  ReTry #" + std::to_string(n) + " in 5 Seconds\r\n";
  want += "  Tried 40 Times.  Aborting.\r\n";
  EXPECT_EQ(Log(), want);
  EXPECT_EQ(Tones(), (std::vector<std::pair<int, double>>{{1000, 1.5}, {100, 0.5}}));
  // 40 waits of 5 seconds, the tones, then 10 seconds.
  EXPECT_NEAR(fake_.now, 210 * kTicksPerSecond + 2, 10);
  EXPECT_FALSE(prog_.channels.IsOpen(channel::kErrorLog));
  EXPECT_EQ(fake_.screen.RowText(14), std::string(80, ' '));  // window 7 closed
  EXPECT_EQ(fake_.screen.Attribute(), 0x0F);
  EXPECT_EQ(fake_.screen.CursorRow(), 23);
  EXPECT_EQ(fake_.screen.CursorCol(), 1);
}

TEST_F(ErrorTrapTest, EachCopyCountsItsOwnRetries) {
  EnterRun();
  fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, 2);
  EXPECT_EQ(OpenWhoDat(), std::nullopt);
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 2);
  {
    ProcedureScope load_options(prog_, TrapGroup::kFrontEnd);
    fake_.InjectFailure("WHO.DAT", FileOp::kOpen, failure::kPermissionDenied, 1);
    EXPECT_EQ(OpenWhoDat(), std::nullopt);
  }
  EXPECT_EQ(prog_.FrontEndTrap.TrapRetryCount, 1);
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 2);
  // FrontEndTrap's first report has its asterisks and stamp.
  EXPECT_TRUE(Log().ends_with(Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds"})));
}

TEST_F(ErrorTrapTest, CopyThatServesFollowsTheProcedures) {
  // FindHomeDir (run group) inside LoadOptions (front end) during the start-up, before any
  // procedure of the run group has armed its copy.
  ArmTrap(prog_, TrapGroup::kFrontEnd);
  ProcedureScope start(prog_, TrapGroup::kFrontEnd);
  {
    ProcedureScope main_sequence(prog_, TrapGroup::kFrontEnd);
    ProcedureScope load_options(prog_, TrapGroup::kFrontEnd);
    ProcedureScope find_home_dir(prog_, TrapGroup::kRun);
    EXPECT_EQ(ServingGroup(prog_), TrapGroup::kFrontEnd);
  }
  // The same call from inside the who-called run, which armed RunTrap.
  ProcedureScope main_sequence(prog_, TrapGroup::kFrontEnd);
  ArmTrap(prog_, TrapGroup::kRun);
  ProcedureScope who_called_run(prog_, TrapGroup::kRun);
  {
    ProcedureScope load_options(prog_, TrapGroup::kFrontEnd);
    EXPECT_EQ(ServingGroup(prog_), TrapGroup::kFrontEnd);
    ProcedureScope find_home_dir(prog_, TrapGroup::kRun);
    EXPECT_EQ(ServingGroup(prog_), TrapGroup::kRun);
    EXPECT_EQ(RunStep([] { throw Failure{failure::kTooManyFiles}; }), 67);
    EXPECT_EQ(prog_.ErrorLines[1], "Too many files");
  }
}

TEST_F(ErrorTrapTest, FrontEndTrapWordsTooManyFilesItsOwnWay) {
  ArmTrap(prog_, TrapGroup::kFrontEnd);
  ProcedureScope start(prog_, TrapGroup::kFrontEnd);
  ProcedureScope find_home_dir(prog_, TrapGroup::kRun);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kTooManyFiles}; }), 67);
  EXPECT_EQ(prog_.ErrorLines[1], "Too many files open");
  EXPECT_EQ(Log(), Lines({kStars, kStamp, "Too many files open", "  Error Code 0:0"}));
}

TEST_F(ErrorTrapTest, WithNoCopyArmedFrontEndTrapServes) {
  EXPECT_EQ(ServingGroup(prog_), TrapGroup::kFrontEnd);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kTooManyFiles}; }), 67);
  EXPECT_EQ(prog_.ErrorLines[1], "Too many files open");
}

TEST_F(ErrorTrapTest, LogLiesAtTheRootUntilTheNodesDirectoryIsKnown) {
  EnterFrontEnd();  // PcboardDir still blank: the node's record is not read yet
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 61);
  EXPECT_EQ(fake_.opens.back().path, "\\KESTREL.ERR");
  EXPECT_NE(Log(), "<no log>");
}

TEST_F(ErrorTrapTest, ShortPcboardDirIsClearedAndLaterPathsStartEmpty) {
  EnterRun();
  prog_.FileCode = 3;
  prog_.NodeConfig.PcboardDir = "C:" + std::string(48, ' ');
  // A held file that names no file of its own: the report names PCBOARD.DAT.
  int held = 2;
  EXPECT_EQ(RunStep([&] {
              if (held-- > 0) throw Failure{failure::kPermissionDenied};
            }),
            std::nullopt);
  EXPECT_EQ(prog_.NodeConfig.PcboardDir, std::string(50, ' '));
  EXPECT_EQ(ErrorLogPath(prog_), "\\KESTREL.ERR");
  // The first report names the file from the directory as it stood, the second from the
  // cleared one.
  const std::string log = Log();
  EXPECT_NE(log.find("\r\n  \\PCBoard.dat\r\n  \\PCBoard.dat\r\n"), std::string::npos) << log;
}

TEST_F(ErrorTrapTest, LogIsAppendedToAndNeverTruncated) {
  board_->WriteFile("\\PCB\\KESTREL.ERR", "earlier\r\n");
  EnterRun();
  prog_.NodeConfig.PcboardDir = "C:\\PCB";
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskMediaError}; }), 72);
  EXPECT_EQ(Log("\\PCB\\KESTREL.ERR"),
            "earlier\r\n" + Lines({kStars, kStamp, "Disk-media error", "  Error Code 0:0"}));
}

TEST_F(ErrorTrapTest, LogThatCannotBeOpenedEndsWith255) {
  EnterFrontEnd();
  fake_.InjectFailure("KESTREL.ERR", FileOp::kOpen, failure::kPathFileAccessError, -1);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 255);
  EXPECT_EQ(fake_.screen.RowText(23).substr(0, 44), "Error 75 while reporting error 61.  Exiting.");
  EXPECT_EQ(fake_.screen.At(23, 1).attr, 0x0F);
  EXPECT_TRUE(fake_.tones.empty());
}

TEST_F(ErrorTrapTest, FailureWhileReportingGoesToTheOtherCopy) {
  EnterRun();
  prog_.FileCode = 4;
  // RunTrap's open of the log meets a conflicting lock once: FrontEndTrap, the copy of the
  // calling procedure, reports it and retries, and RunTrap's report goes on.
  fake_.InjectFailure("KESTREL.ERR", FileOp::kOpen, failure::kPermissionDenied, 1);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kFileNotFound}; }), 53);
  EXPECT_EQ(prog_.FrontEndTrap.TrapRetryCount, 1);
  EXPECT_EQ(prog_.RunTrap.TrapRetryCount, 0);
  EXPECT_EQ(Log(), Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds", kStars, kStamp,
                          "File not found:", "  C:\\KESTREL\\Kestrel.cfg", "  Error Code 0:0"}));
}

TEST_F(ErrorTrapTest, FailureWhileBothCopiesReportEndsWith255NamingTheFirst) {
  EnterRun();
  fake_.InjectFailure("KESTREL.ERR", FileOp::kOpen, failure::kPathNotFound, -1);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kDiskFull}; }), 255);
  EXPECT_EQ(fake_.screen.RowText(23).substr(0, 44), "Error 76 while reporting error 61.  Exiting.");
}

TEST_F(ErrorTrapTest, FailureWhileReportingIsNeverRetriedBySameCopy) {
  EnterFrontEnd();
  // The first write to the log fails with permission denied while FrontEndTrap reports:
  // no other copy is active, so the run ends at once.
  fake_.InjectFailure("KESTREL.ERR", FileOp::kWrite, failure::kPermissionDenied, 1);
  EXPECT_EQ(RunStep([] { throw Failure{failure::kPermissionDenied}; }), 255);
  EXPECT_EQ(prog_.FrontEndTrap.TrapRetryCount, 0);
}

TEST_F(ErrorTrapTest, UtilityFailureGoesToItsFallbackOnceArmed) {
  EnterRun();
  prog_.UtilErrorArmed = true;
  EXPECT_EQ(RunStep([] { throw Failure{failure::kIllegalFunctionCall, true}; }), 5);
  EXPECT_EQ(Log(), "<no log>");
  EXPECT_EQ(fake_.screen.RowText(1).substr(0, 9), "Error  5 ");

  Program before_armed(fake_);
  ArmTrap(before_armed, TrapGroup::kFrontEnd);
  try {
    Step(before_armed, [] { throw Failure{failure::kIllegalFunctionCall, true}; });
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 5);
  }
  EXPECT_EQ(before_armed.ErrorLines[1], "Misc Error =  5");
}

TEST_F(ErrorTrapTest, OutOfMemoryFromTheStepIsFailureSeven) {
  EnterRun();
  fake_.memory = {int64_t{10} * 1024 + 5, int64_t{300} * 1024, 777};
  EXPECT_EQ(RunStep([] { throw std::bad_alloc(); }), 7);
  EXPECT_EQ(prog_.ErrorLines[2], "Str=10*Left=300*Stack=777");
}

TEST_F(ErrorTrapTest, LongSecondLineWrapsAtColumnEightyAndNeverScrolls) {
  EnterRun();
  prog_.FileCode = 5;
  prog_.HomeDir = "C:\\" + std::string(70, 'D') + "\x1b[2J\\";
  EXPECT_EQ(RunStep([] { throw Failure{failure::kPathFileAccessError}; }), 75);
  const std::string name = prog_.ErrorLines[2];
  ASSERT_GT(name.size(), 69u);
  EXPECT_EQ(fake_.screen.RowText(15).substr(11), name.substr(0, 69));
  EXPECT_EQ(fake_.screen.RowText(16).substr(0, name.size() - 69), name.substr(69));
  // The box is still where it was: nothing scrolled.
  EXPECT_EQ(fake_.screen.At(10, 10).ch, 0xDA);
  EXPECT_EQ(fake_.screen.At(16, 69).ch, 0xB3);
  EXPECT_EQ(fake_.screen.At(16, 5).ch, 0x1B);  // a control byte stays a glyph

  // A name too long for the rest of the screen is cut at its last cell.
  Program prog(fake_);
  ArmTrap(prog, TrapGroup::kFrontEnd);
  prog.FileCode = 5;
  prog.HomeDir = "C:\\" + std::string(2000, 'X') + "\\";
  try {
    Step(prog, [] { throw Failure{failure::kPathFileAccessError}; });
  } catch (const ProgramEnd&) {
  }
  EXPECT_EQ(fake_.screen.At(10, 10).ch, 0xDA);
  EXPECT_EQ(fake_.screen.At(25, 80).ch, 'X');
}

}  // namespace
}  // namespace nodlog
