#include <gtest/gtest.h>

#include <string>

#include "frame/channels.h"
#include "frame/message_file.h"
#include "frame_fixture.h"
#include "messages/message_text.h"
#include "support/strings.h"

namespace nodlog {
namespace {

using testing::BoardTest;

class MessageFileTest : public BoardTest {};

TEST_F(MessageFileTest, RecordsStartAtOffsetSixtyNineAndLoseTrailingBlanksOnly) {
  WriteStandardPackage();
  std::string bytes(69, '#');                      // no record
  bytes += FitField("first record", 70);           // 1: bytes 69 to 138
  bytes += FitField("  second\tkept", 70);         // 2: bytes 139 to 208
  bytes += FitField(std::string("nul\0", 4), 70);  // 3
  bytes += std::string(70, ' ');                   // 4: all blanks
  bytes += FitField(std::string("tab\t"), 70);     // 5
  bytes += "cut short  ";                          // 6: the file ends inside it
  board_.WriteFile("C:\\KESTREL\\Kestrel.dat", bytes);
  OpenMessageFile(prog());
  EXPECT_EQ(prog().FileCode, 1);
  EXPECT_EQ(ReadMessage(prog(), 1), "first record");
  EXPECT_EQ(ReadMessage(prog(), 2), "  second\tkept");
  EXPECT_EQ(ReadMessage(prog(), 3), std::string("nul\0", 4));
  EXPECT_EQ(ReadMessage(prog(), 4), "");
  EXPECT_EQ(ReadMessage(prog(), 5), "tab\t");
  EXPECT_EQ(ReadMessage(prog(), 6), "cut short");
  EXPECT_EQ(ReadMessage(prog(), 7), "");
  EXPECT_EQ(ReadMessage(prog(), 500), "");
}

TEST_F(MessageFileTest, DefaultMessagesAreReadBack) {
  WriteStandardPackage();
  OpenMessageFile(prog());
  for (const auto& [n, text] : DefaultMessages()) {
    std::string expected = text;
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(ReadMessage(prog(), n), expected) << n;
  }
}

TEST_F(MessageFileTest, OpenReloadsOptionsAndOpensForReadAndWrite) {
  WriteStandardPackage();
  OpenMessageFile(prog());
  EXPECT_TRUE(prog().channels.IsOpen(channel::kMessageFile));
  EXPECT_EQ(prog().SoundEnabled, -1);
  ASSERT_FALSE(platform_.opens.empty());
  EXPECT_EQ(platform_.opens.back().path, "C:\\KESTREL\\Kestrel.dat");
  EXPECT_EQ(platform_.opens.back().access, FileAccess::kReadWrite);
}

TEST_F(MessageFileTest, MissingFileNamesThePathTried) {
  WriteStandardPackage();
  std::filesystem::remove(board_.Host("C:\\KESTREL\\Kestrel.dat"));
  EXPECT_EQ(EndStatus([&] { OpenMessageFile(prog()); }), 0);
  EXPECT_EQ(platform_.screen.RowText(1), FitField("KestrelKit Text File Not Found!", 80));
  EXPECT_EQ(platform_.screen.RowText(2), FitField("File name : C:\\KESTREL\\Kestrel.dat", 80));
  EXPECT_EQ(platform_.screen.RowText(3), FitField("Exiting", 80));
  EXPECT_EQ(platform_.screen.At(2, 1).attr, 0x0F);
}

TEST_F(MessageFileTest, MissingFileInTheCurrentDirectoryShowsTheBareName) {
  board_.WriteOptions("C:\\WORK\\", board::StandardOptions("C:\\PCB\\BLT\\"));
  platform_.environment = board_.Environment("");
  platform_.working_dir = board_.Host("C:\\WORK").string();
  EXPECT_EQ(EndStatus([&] { OpenMessageFile(prog()); }), 0);
  EXPECT_EQ(prog().HomeDir, "");
  EXPECT_EQ(platform_.screen.RowText(2), FitField("File name : Kestrel.dat", 80));
}

class BeepTest : public BoardTest {};

TEST_F(BeepTest, FrequencyBands) {
  struct Case {
    int16_t sound;
    int16_t frequency;
    int tone;  // 0: silent
  } cases[] = {
      {0, 440, 0}, {0, 0, 0},     {0, -5, 0},     {-1, 440, 440}, {-1, 6999, 6999},
      {-1, 1, 1},  {-1, 0, 1000}, {-1, -5, 1000}, {-1, 7000, 0},  {-1, 32767, 0},
  };
  for (const Case& c : cases) {
    platform_.tones.clear();
    prog().SoundEnabled = c.sound;
    prog().Options.BeepFrequency = c.frequency;
    prog().WhereCode = 0;
    Beep(prog());
    EXPECT_EQ(prog().WhereCode, 5);
    if (c.tone == 0) {
      EXPECT_TRUE(platform_.tones.empty()) << c.sound << " " << c.frequency;
    } else {
      ASSERT_EQ(platform_.tones.size(), 1u) << c.sound << " " << c.frequency;
      EXPECT_EQ(platform_.tones[0].frequency, c.tone);
      EXPECT_DOUBLE_EQ(platform_.tones[0].ticks, 0.5);
    }
  }
}

class ContinuePromptTest : public BoardTest {
 protected:
  // The counter columns 1 to 3 of line 25 at each reading after a wait.
  std::string Counters() const {
    std::string shown;
    for (size_t i = 1; i < platform_.readings.size(); ++i) {
      shown += platform_.readings[i].screen.RowText(25).substr(0, 3);
    }
    return shown;
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  }
  void ExpectBlankBlueBar() {
    EXPECT_EQ(platform_.screen.RowText(25), std::string(80, ' '));
    EXPECT_EQ(platform_.screen.RowAttributes(25), std::string(80, '\x1F'));
  }
};

TEST_F(ContinuePromptTest, WithoutInputCountsFiveSecondsOfNineWaits) {
  prog().SoundEnabled = -1;
  prog().Options.BeepFrequency = 440;
  const double start = platform_.now;
  ContinuePrompt(prog());
  EXPECT_GT(platform_.now - start, 85);
  EXPECT_LE(platform_.now - start, 90.5);
  ASSERT_EQ(platform_.readings.size(), 46u);  // one before the waits, one after each of 45
  EXPECT_EQ(Counters(), Repeat(" 1 ", 9) + Repeat(" 2 ", 9) + Repeat(" 3 ", 9) + Repeat(" 4 ", 9) +
                            Repeat(" 5 ", 9));
  EXPECT_EQ(platform_.key_reads, 5);
  ASSERT_EQ(platform_.tones.size(), 1u);  // the beep
  EXPECT_EQ(platform_.tones[0].frequency, 440);
  EXPECT_TRUE(prog().UtilErrorArmed);
  ExpectBlankBlueBar();
}

TEST_F(ContinuePromptTest, ShowsThePromptCentredInBrightWhiteOnBlue) {
  ContinuePrompt(prog());
  const ScreenBuffer& during = platform_.readings.at(1).screen;
  EXPECT_EQ(during.RowText(25),
            " 1 " + std::string(25, ' ') + "Press a key to continue" + std::string(29, ' '));
  EXPECT_EQ(during.RowAttributes(25), std::string(80, '\x1F'));
  ExpectBlankBlueBar();
}

TEST_F(ContinuePromptTest, KeyDuringTheFirstSecondEndsJustAfterTheCounterShowsTwo) {
  platform_.PressKeyAt(5, 'x');
  ContinuePrompt(prog());
  EXPECT_EQ(Counters(), Repeat(" 1 ", 9) + " 2 ");
  EXPECT_GT(platform_.now, 17);
  EXPECT_LE(platform_.now, 20.5);
  EXPECT_EQ(platform_.key_reads, 2);
  ExpectBlankBlueBar();
}

TEST_F(ContinuePromptTest, MouseButtonChangeEndsWithinTwoTicks) {
  struct Case {
    MouseState at_start;
    MouseState later;
  } cases[] = {
      {{0, 0, true, false}, {0, 0, false, false}},  // a held button released
      {{0, 0, false, false}, {0, 0, false, true}},  // a button pressed
  };
  for (const Case& c : cases) {
    testing::PromptWatchingPlatform platform;
    Program prog(platform);
    platform.MouseAt(0, c.at_start);
    platform.MouseAt(30, c.later);
    ContinuePrompt(prog);
    EXPECT_GE(platform.now, 30);
    EXPECT_LE(platform.now, 32.5);
    EXPECT_EQ(platform.screen.RowAttributes(25), std::string(80, '\x1F'));
  }
}

}  // namespace
}  // namespace nodlog
