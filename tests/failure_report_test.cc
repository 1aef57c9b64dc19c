#include "frame/failure_report.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace nodlog {
namespace {

TEST(FailureReportTest, CodeLineHasTheReservedZeroAndNoBlanks) {
  EXPECT_EQ(CodeLine(66), "Error Code 0:66");
  EXPECT_EQ(CodeLine(0), "Error Code 0:0");
  EXPECT_EQ(CodeLine(-3), "Error Code 0:-3");
}

TEST(FailureReportTest, StampLineDropsTheCenturyAndTheSeconds) {
  EXPECT_EQ(StampLine("03-06-1994", "14:35:59"), "03-06-94 (14:35) KestrelKit v1.0");
  EXPECT_EQ(StampLine("12-31-2001", "00:05:00"), "12-31-01 (00:05) KestrelKit v1.0");
}

TEST(FailureReportTest, ReportLinesOfEveryNumber) {
  const MemoryFigures memory{65536 + 1023, 262144 + 512, 2047};
  const std::string file = "C:\\PCB\\PCBoard.dat";
  struct Case {
    int16_t number;
    TrapGroup copy;
    const char* first;
    const char* second;
  } cases[] = {
      {7, TrapGroup::kRun, "Out of memory", "Str=64*Left=256*Stack=2047"},
      {52, TrapGroup::kRun, "File not found:", "C:\\PCB\\PCBoard.dat"},
      {53, TrapGroup::kFrontEnd, "File not found:", "C:\\PCB\\PCBoard.dat"},
      {57, TrapGroup::kRun, "Device i/o error", "Error Code 0:8"},
      {61, TrapGroup::kRun, "Disk full", "Error Code 0:8"},
      {64, TrapGroup::kRun, "Bad file name: ", "C:\\PCB\\PCBoard.dat"},
      {67, TrapGroup::kFrontEnd, "Too many files open", "Error Code 0:8"},
      {67, TrapGroup::kRun, "Too many files", "Error Code 0:8"},
      {68, TrapGroup::kRun, "Device unavailable", ""},
      {69, TrapGroup::kRun, "Communication-buffer overflow", ""},
      {71, TrapGroup::kRun, "Disk not ready", "Error Code 0:8"},
      {72, TrapGroup::kRun, "Disk-media error", "Error Code 0:8"},
      {75, TrapGroup::kRun, "Path/file access error opening:", "C:\\PCB\\PCBoard.dat"},
      {76, TrapGroup::kFrontEnd, "Path/file access error opening:", "C:\\PCB\\PCBoard.dat"},
      {6, TrapGroup::kRun, "Misc Error =  6", "Error Code 0:8"},
      {62, TrapGroup::kFrontEnd, "Misc Error =  62", "Error Code 0:8"},
  };
  for (const Case& c : cases) {
    const ReportLines lines = ReportLinesFor(c.number, c.copy, 8, file, memory);
    EXPECT_EQ(lines.first, c.first) << c.number;
    EXPECT_EQ(lines.second, c.second) << c.number;
  }
}

TEST(FailureReportTest, ErrorFileNameIsTheFailedFileInTheAnnouncedFormWhereItIsThatFile) {
  testing::FakePlatform platform;
  Program prog(platform);
  prog.HomeDir = "C:\\KESTREL\\";
  prog.NodeConfig.PcboardDir = "C:\\PCB\\NODE3" + std::string(38, ' ');
  struct Case {
    int16_t file_code;
    const char* failed_path;
    const char* name;
  } cases[] = {
      // The announced file, however the program wrote its name.
      {3, "C:\\PCB\\NODE3\\pcboard.dat", "C:\\PCB\\NODE3\\PCBoard.dat"},
      {5, "c:\\kestrel\\KESTREL.OPT", "C:\\KESTREL\\Kestrel.opt"},
      {1, "C:\\KESTREL\\Kestrel.dat", "C:\\KESTREL\\Kestrel.dat"},
      // Another file: its own name, as built.
      {3, "C:\\PCB\\NODE3\\pcboard.sys", "C:\\PCB\\NODE3\\pcboard.sys"},
      {4, "C:\\KESTREL\\Who.dat", "C:\\KESTREL\\Who.dat"},
      {0, "\\KESTREL.ERR", "\\KESTREL.ERR"},
      // A failure that concerns no file: the announced one, or none.
      {4, "", "C:\\KESTREL\\Kestrel.cfg"},
      {0, "", "????????.???"},
      {2, "", "????????.???"},
  };
  for (const Case& c : cases) {
    prog.FileCode = c.file_code;
    EXPECT_EQ(ErrorFileName(prog, c.failed_path), c.name) << c.file_code << " " << c.failed_path;
  }
}

}  // namespace
}  // namespace nodlog
