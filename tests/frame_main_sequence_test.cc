#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/command_tail.h"
#include "frame/main_sequence.h"
#include "frame_fixture.h"
#include "support/strings.h"

namespace nodlog {
namespace {

using testing::BoardTest;

TEST(CommandTailTest, Rules) {
  struct Case {
    std::string tail;
    std::string cleaned;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"/", ""},
      {"\\", ""},
      {"/3:ON", "3:ON"},
      {"\\3:ON", "3:ON"},
      {"//3:ON", "/3:ON"},
      {" 3:on ", "3:ON "},     // trailing blank stays
      {"  /3:off", "3:OFF"},   // blanks first, then the slash
      {"\t3:on", "\t3:ON"},    // only spaces are dropped at the front
      {"3:ON\rrest", "3:ON"},  // the tail ends at its carriage return
      {"3:\x84n", "3:\x84N"},  // only a to z change case
      {std::string("\0 3:ON", 6), std::string("\0 3:ON", 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanCommandTail(c.tail), c.cleaned) << c.tail;
}

// The program on the fake, with the who-called run and the syntax screen replaced by probes
// that note what they were given and what the screen showed when they started.
class MainSequenceTest : public BoardTest {
 protected:
  MainSequenceTest() {
    procedures_.who_called_run = [this](Program& prog, const std::string& argument) {
      argument_ = argument;
      screen_at_start_ = platform_.screen;
      where_code_ = prog.WhereCode;
      front_end_armed_ = prog.FrontEndTrap.active;
    };
    procedures_.syntax_screen = [this](Program&, const std::string&) {
      syntax_shown_ = true;
      screen_at_start_ = platform_.screen;
    };
  }

  int Run(const std::string& tail) {
    platform_.command_tail = tail;
    return RunProgram(platform_, procedures_);
  }

  // Row 1 "Initalizing..." in bright white on black; every other cell blank black on black.
  static void ExpectInitializingScreen(const ScreenBuffer& screen) {
    const std::string word = "Initalizing...";
    EXPECT_EQ(screen.RowText(1), FitField(word, 80));
    EXPECT_EQ(screen.RowAttributes(1),
              std::string(word.size(), '\x0F') + std::string(80 - word.size(), '\0'));
    for (int row = 2; row <= 25; ++row) {
      EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << row;
      EXPECT_EQ(screen.RowAttributes(row), std::string(80, '\0')) << row;
    }
  }

  Procedures procedures_;
  std::optional<std::string> argument_;
  bool syntax_shown_ = false;
  ScreenBuffer screen_at_start_;
  int16_t where_code_ = -1;
  bool front_end_armed_ = false;
};

TEST_F(MainSequenceTest, TailGoesToTheRunAfterInitializing) {
  WriteStandardPackage();
  EXPECT_EQ(Run(" 3:on "), 0);
  ASSERT_TRUE(argument_.has_value());
  EXPECT_EQ(*argument_, "3:ON ");
  EXPECT_FALSE(syntax_shown_);
  ExpectInitializingScreen(screen_at_start_);
  EXPECT_EQ(where_code_, 1);  // CheckConfiguration's, never restored
  EXPECT_TRUE(front_end_armed_);
  EXPECT_TRUE(platform_.finished);
}

TEST_F(MainSequenceTest, EmptyTailShowsTheSyntaxScreen) {
  WriteStandardPackage();
  const std::string tails[] = {"", "   ", " \t ", std::string("\0\0", 2), "/", "\\ "};
  for (const std::string& tail : tails) {
    syntax_shown_ = false;
    argument_.reset();
    EXPECT_EQ(Run(tail), 0);
    EXPECT_TRUE(syntax_shown_) << tail;
    EXPECT_FALSE(argument_.has_value()) << tail;
    ExpectInitializingScreen(screen_at_start_);
  }
  // The syntax screen ends the program itself; the probe returned, so the screen is cleared.
  EXPECT_EQ(platform_.screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(platform_.screen.At(1, 1).attr, 0x0F);
}

TEST_F(MainSequenceTest, WithoutFileSharingTheRunStopsUnlessNsIsGiven) {
  WriteStandardPackage();
  platform_.share_installed = false;
  OptionsRecord quiet = board::StandardOptions("C:\\PCB\\BLT\\");
  quiet.OptionFlags1 = 0;  // the tone ignores the sound option
  board_.WriteOptions(kHome, quiet);
  EXPECT_EQ(Run("3:ON"), 0);
  EXPECT_FALSE(argument_.has_value());
  EXPECT_EQ(platform_.screen.RowText(1),
            FitField("DOS Share / Novell not detected.  See Kestrel.doc for information.", 80));
  EXPECT_EQ(platform_.screen.At(1, 1).attr, 0x0F);
  ASSERT_EQ(platform_.tones.size(), 1u);
  EXPECT_EQ(platform_.tones[0].frequency, 1000);
  EXPECT_DOUBLE_EQ(platform_.tones[0].ticks, 1);

  platform_.novell_present = true;
  EXPECT_EQ(Run("3:ON"), 0);
  EXPECT_TRUE(argument_.has_value());

  argument_.reset();
  platform_.novell_present = false;
  platform_.environment = board_.Environment("C:\\KESTREL;NS");
  EXPECT_EQ(Run("3:ON"), 0);
  EXPECT_TRUE(argument_.has_value());
}

// Notes the screen's first row at every file test.
class FileTestWatchingPlatform : public testing::PromptWatchingPlatform {
 public:
  std::vector<std::pair<std::string, std::string>> tests;
  bool CanOpenForReading(const std::string& path) override {
    tests.emplace_back(path, screen.RowText(1));
    return FakePlatform::CanOpenForReading(path);
  }
};

TEST_F(MainSequenceTest, NothingIsDrawnBeforeTheOptionsAreLoaded) {
  FileTestWatchingPlatform platform;
  platform.environment = board_.Environment("C:\\KESTREL");
  platform.working_dir = board_.DriveC().string();
  platform.screen.Print("before the run", false);
  EXPECT_EQ(RunProgram(platform, procedures_), 0);
  ASSERT_FALSE(platform.tests.empty());
  EXPECT_EQ(platform.tests[0].first, "C:\\KESTREL\\Kestrel.opt");
  EXPECT_EQ(platform.tests[0].second, FitField("before the run", 80));
  EXPECT_EQ(platform.screen.RowText(1),
            FitField("KestrelKit v1.0 Auto Message NOT configured.  Exiting...", 80));
  EXPECT_TRUE(platform.finished);
}

TEST_F(MainSequenceTest, FailureThatNoTrapTookEndsWithItsNumber) {
  WriteStandardPackage();
  procedures_.who_called_run = [](Program&, const std::string&) { throw Failure{57}; };
  EXPECT_EQ(Run("3:ON"), 57);
  EXPECT_TRUE(platform_.finished);
}

}  // namespace
}  // namespace nodlog
