#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "frame/main_sequence.h"
#include "frame_fixture.h"
#include "support/strings.h"
#include "wholog/who_called_run.h"

namespace nodlog {
namespace {

using testing::BoardTest;

// Box-drawing stand-ins of the expected screens: { } [ ] corners, = and ! lines, < > tees.
std::string Cp437(std::string text) {
  constexpr std::string_view kStandIns = "{}[]=!<>";
  constexpr std::string_view kGlyphs = "\xDA\xBF\xC0\xD9\xC4\xB3\xC3\xB4";
  for (char& c : text) {
    const size_t i = kStandIns.find(c);
    if (i != std::string_view::npos) c = kGlyphs[i];
  }
  return text;
}

// Attribute letters: . bright white on black, k black on black, b red on grey (border and
// interior), t black on grey, u blue on grey, s the shadow, p bright white on blue.
uint8_t Legend(char c) {
  constexpr std::string_view kLetters = ".kbtusp";
  constexpr uint8_t kAttributes[] = {0x0F, 0x00, 0x74, 0x70, 0x71, 0x08, 0x1F};
  const size_t i = kLetters.find(c);
  if (i == std::string_view::npos) {
    ADD_FAILURE() << "no attribute letter " << c;
    return 0xFF;
  }
  return kAttributes[i];
}

testing::ExpectedScreen Expected(std::vector<std::string> text, std::vector<std::string> attrs) {
  for (std::string& row : text) row = Cp437(row);
  return {std::move(text), std::move(attrs)};
}

constexpr std::string_view kSyntaxTitle = "KestrelKit Who Called Command Line Syntax";

bool ShowsSyntaxWindow(const ScreenBuffer& screen) {
  return screen.RowText(9).find(kSyntaxTitle) != std::string::npos;
}

TEST(NodeArgumentTest, SplitAndNumberRules) {
  struct Case {
    const char* argument;
    int16_t node;
    bool valid;
    bool log_on;
  } cases[] = {
      {"3:ON", 3, true, true},          {"3:OFF", 3, true, false},
      {"3:ON:ANYTHING", 3, true, true}, {"3 : ON", 3, true, true},
      {"::3::ON", 3, true, true},       {"3:on", 3, true, true},
      {"3:ON\t", 3, true, true},        {"3", 3, false, false},
      {"3:", 3, false, false},          {"3:LOGON", 3, false, false},
      {":", 0, false, false},           {"0:ON", 0, true, true},
      {"X:ON", 0, true, true},          {"-1:OFF", -1, true, false},
      {"2.5:ON", 2, true, true},        {"3.5:ON", 4, true, true},
      {"32767:ON", 32767, true, true},  {"32768:ON", 0, true, true},
  };
  for (const Case& c : cases) {
    const NodeArgument parsed = ParseNodeArgument(c.argument);
    EXPECT_EQ(parsed.node, c.node) << c.argument;
    EXPECT_EQ(parsed.node_fits, std::string_view(c.argument) != "32768:ON") << c.argument;
    EXPECT_EQ(parsed.action_valid, c.valid) << c.argument;
    if (c.valid) {
      EXPECT_EQ(parsed.log_on, c.log_on) << c.argument;
    }
  }
}

class WhoCalledEntryTest : public BoardTest {
 protected:
  // Runs the entry; the later steps of the run may end the program or return.
  int RunEntry(const std::string& argument) {
    try {
      WhoCalledRun(prog(), argument);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return 0;
  }
  bool OpenedConfig() const {
    for (const auto& open : platform_.opens) {
      if (UpperCase(open.path).find("KESTREL.CFG") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(WhoCalledEntryTest, AcceptedArgumentsReadTheNodeRecord) {
  WriteStandardPackage(4);
  struct Case {
    const char* argument;
    int16_t node;
  } cases[] = {{"3:ON", 3},    {"3:OFF", 3},  {"3:ON:ANYTHING", 3}, {"3 : ON", 3},
               {"::3::ON", 3}, {"2.5:ON", 2}, {"3.5:ON", 4},        {"1:OFF ", 1}};
  for (const Case& c : cases) {
    prog_.reset();
    platform_.screen.Clear();
    RunEntry(c.argument);
    EXPECT_FALSE(ShowsSyntaxWindow(platform_.screen)) << c.argument;
    EXPECT_EQ(prog().NodeNumber, c.node) << c.argument;
    EXPECT_EQ(Trim(prog().NodeConfig.PcboardDir), "C:\\PCB\\NODE" + std::to_string(c.node))
        << c.argument;
    EXPECT_TRUE(prog().RunTrap.active);
    EXPECT_TRUE(platform_.mouse_hidden);
  }
}

TEST_F(WhoCalledEntryTest, RejectedArgumentsShowTheSyntaxWindow) {
  WriteStandardPackage(3);
  for (const char* argument : {"3", "3:", "3:LOGON", "0:ON", "X:ON", "-1:OFF", "4:ON"}) {
    prog_.reset();
    platform_.screen.Clear();
    EXPECT_EQ(RunEntry(argument), 0) << argument;
    EXPECT_TRUE(ShowsSyntaxWindow(platform_.screen)) << argument;
    EXPECT_EQ(prog().WhereCode, 5) << argument;  // the prompt's beep set it last
  }
}

TEST_F(WhoCalledEntryTest, BadActionNeverOpensKestrelCfg) {
  WriteStandardPackage(3);
  for (const char* argument : {"3:LOGON", "3", "3:"}) {
    platform_.opens.clear();
    prog_.reset();
    EXPECT_EQ(RunEntry(argument), 0);
    EXPECT_FALSE(OpenedConfig()) << argument;
  }
  platform_.opens.clear();
  prog_.reset();
  RunEntry("9:ON");  // a good action: the node is looked up, then rejected
  EXPECT_TRUE(OpenedConfig());
}

TEST_F(WhoCalledEntryTest, NodeCountIsTheNumberOfWholeRecords) {
  WriteStandardPackage(1);
  board_.WriteFile("C:\\KESTREL\\Kestrel.cfg",
                   board_.ReadFile("C:\\KESTREL\\Kestrel.cfg") + std::string(13, ' '));
  RunEntry("1:ON");
  EXPECT_FALSE(ShowsSyntaxWindow(platform_.screen));
  EXPECT_EQ(prog().NodeNumber, 1);

  prog_.reset();
  platform_.screen.Clear();
  EXPECT_EQ(RunEntry("2:ON"), 0);
  EXPECT_TRUE(ShowsSyntaxWindow(platform_.screen));
}

// A node number no 16-bit number holds is no node of the board: the syntax window at once,
// never the overflow failure's report and its wait.
TEST_F(WhoCalledEntryTest, NodeBeyondSixteenBitsShowsTheSyntaxWindowAtOnce) {
  WriteStandardPackage(3);
  for (const char* argument :
       {"40000:ON", "65536:ON", "32767.5:ON", "-32769:OFF", "1E9:ON", "40000:LOGON"}) {
    prog_.reset();
    platform_.screen.Clear();
    EXPECT_EQ(RunEntry(argument), 0) << argument;
    EXPECT_TRUE(ShowsSyntaxWindow(platform_.screen)) << argument;
    EXPECT_FALSE(OpenedConfig()) << argument;
    EXPECT_FALSE(std::filesystem::exists(board_.Host("\\KESTREL.ERR"))) << argument;
  }
}

TEST_F(WhoCalledEntryTest, SyntaxWindowCellByCell) {
  WriteStandardPackage(3);
  EXPECT_EQ(EndStatus([&] { SyntaxScreen(prog(), "no argument"); }), 0);
  EXPECT_EQ(prog().WhereCode, 5);  // set to 8 first, then by the prompt's beep
  EXPECT_TRUE(prog().RunTrap.active);
  EXPECT_EQ(platform_.screen.CursorRow(), 23);
  EXPECT_EQ(platform_.screen.CursorCol(), 1);
  EXPECT_EQ(platform_.screen.Attribute(), 0x0F);
  // clang-format off
  testing::ExpectScreen(platform_.screen,
                        Expected(
                            {
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "        {================== KestrelKit Package v1.0 ==================}         ",
                          "        !          KestrelKit Who Called Command Line Syntax          !         ",
                          "        !                                                             !         ",
                          "        !  Nodlog NodeNumber:Action                                   !         ",
                          "        !                                                             !         ",
                          "        !      (NodeNumber is the PCBoard node number to check.)      !         ",
                          "        !       (Action is either ON or OFF (LogON or LogOFF.)        !         ",
                          "        !                                                             !         ",
                          "        [=============================================================]         ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                            },
                            {
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "........bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.........",
                          "........bbbbbbbbbbbuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuubbbbbbbbbbbss.......",
                          "........bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.......",
                          "........bttttttttttttttttttttttttttbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.......",
                          "........bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.......",
                          "........bbbbbbbtttttttttttttttttttttttttttttttttttttttttttttttttbbbbbbbss.......",
                          "........bbbbbbbbttttttttttttttttttttttttttttttttttttttttttttttbbbbbbbbbss.......",
                          "........bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.......",
                          "........bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.......",
                          "..........sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.......",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "................................................................................",
                          "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp",
                            }),
                        Legend);
  // clang-format on
}

TEST_F(WhoCalledEntryTest, NotConfiguredWindowCellByCell) {
  WriteStandardPackage(3);
  // Kestrel.cfg is cut short after the start-up check has passed it.
  Procedures procedures{[this](Program& prog, const std::string& argument) {
                          board_.WriteFile("C:\\KESTREL\\Kestrel.cfg", std::string(86, ' '));
                          WhoCalledRun(prog, argument);
                        },
                        SyntaxScreen};
  platform_.command_tail = "2:ON";
  EXPECT_EQ(RunProgram(platform_, procedures), 0);
  // The window as it stood when the prompt began.
  ASSERT_FALSE(platform_.readings.empty());
  // clang-format off
  testing::ExpectScreen(platform_.readings[0].screen,
                        Expected(
                            {
                          "Initalizing...                                                                  ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "        {================ Node Configuration Missing =================}         ",
                          "        !    Kestrel.cfg no longer holds a complete node record:      !         ",
                          "        !        it has been cut short since this run started.        !         ",
                          "        !     Each node needs one 87-byte record in Kestrel.cfg.      !         ",
                          "        !                                                             !         ",
                          "        !                                                             !         ",
                          "        !=============================================================!         ",
                          "        <     Write it anew with \"kestrel init\", then try again.      >         ",
                          "        !                                                             !         ",
                          "        [=============================================================]         ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                          "                                                                                ",
                            },
                            {
                          "..............kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkkkkkkkkk",
                          "kkkkkkkkbbbbbtttttttttttttttttttttttttttttttttttttttttttttttttttbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbtttttttttttttttttttttttttttttttttttttttttttttbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbttttttttttttttttttttttttttttttttttttttttttttttttttbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbttttttttttttttttttttttttttttttttttttttttttttttttttbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbsskkkkkkk",
                          "kkkkkkkkkkssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssskkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                            }),
                        Legend);
  // clang-format on
  // Closed at the end: the screen beneath comes back, the prompt line stays blue.
  EXPECT_EQ(platform_.screen.RowText(1), FitField("Initalizing...", 80));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(platform_.screen.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(platform_.screen.RowAttributes(row), std::string(80, '\0')) << row;
  }
  EXPECT_EQ(platform_.screen.RowAttributes(25), std::string(80, '\x1F'));
  EXPECT_EQ(platform_.screen.CursorRow(), 23);
}

}  // namespace
}  // namespace nodlog

namespace nodlog {
namespace {

// The `nth` open of a file whose name holds `name` fails with `number`.
class FailingOpenPlatform : public testing::PromptWatchingPlatform {
 public:
  std::string name;
  int nth = 0;
  int16_t number = 0;
  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override {
    if (UpperCase(path).find(name) != std::string::npos && --nth == 0) throw Failure{number};
    return FakePlatform::Open(path, mode, access);
  }
};

// Which copy of the trap reports a failing open, and with which procedure and file: the
// two copies tell themselves apart by their report of failure 67.
TEST_F(WhoCalledEntryTest, EveryOpenIsReportedByTheCopyOfItsProcedure) {
  WriteStandardPackage(3);
  struct Case {
    const char* where;
    const char* tail;
    const char* name;
    int nth;
    const char* first_line;  // failure 67
    const char* code_line;
    const char* file;  // ErrorFileName, shown for failure 75
  } cases[] = {
      {"start-up options", "3:ON", "KESTREL.OPT", 1, "Too many files open", "Error Code 0:66",
       "C:\\KESTREL\\Kestrel.opt"},
      {"start-up messages", "3:ON", "KESTREL.DAT", 1, "Too many files open", "Error Code 0:66",
       "C:\\KESTREL\\Kestrel.dat"},
      {"check of Kestrel.cfg", "3:ON", "KESTREL.CFG", 1, "Too many files open", "Error Code 0:1",
       "C:\\KESTREL\\Kestrel.cfg"},
      {"check of Kestrel.opt", "3:ON", "KESTREL.OPT", 4, "Too many files open", "Error Code 0:1",
       "C:\\KESTREL\\Kestrel.opt"},
      {"run's options", "3:ON", "KESTREL.OPT", 5, "Too many files open", "Error Code 0:1",
       "C:\\KESTREL\\Kestrel.opt"},
      {"run's messages", "3:ON", "KESTREL.DAT", 2, "Too many files open", "Error Code 0:1",
       "C:\\KESTREL\\Kestrel.dat"},
      {"run's node lookup", "3:ON", "KESTREL.CFG", 2, "Too many files", "Error Code 0:1",
       "C:\\KESTREL\\Kestrel.cfg"},
      {"syntax screen's messages", "3:LOGON", "KESTREL.DAT", 2, "Too many files open",
       "Error Code 0:8", "C:\\KESTREL\\Kestrel.dat"},
  };
  for (const Case& c : cases) {
    for (int16_t number : {failure::kTooManyFiles, failure::kPathFileAccessError}) {
      FailingOpenPlatform platform;
      platform.environment = platform_.environment;
      platform.working_dir = platform_.working_dir;
      platform.command_tail = c.tail;
      platform.name = c.name;
      platform.nth = c.nth;
      platform.number = number;
      EXPECT_EQ(RunProgram(platform, {WhoCalledRun, SyntaxScreen}), number) << c.where;
      const std::string first =
          number == failure::kTooManyFiles ? c.first_line : "Path/file access error opening:";
      const std::string second = number == failure::kTooManyFiles ? c.code_line : c.file;
      // Inside the box, blank after the text.
      EXPECT_EQ(platform.screen.RowText(12).substr(11, 40), FitField(first, 40)) << c.where;
      EXPECT_EQ(platform.screen.RowText(15).substr(11, 40), FitField(second, 40)) << c.where;
    }
  }
}

}  // namespace
}  // namespace nodlog
