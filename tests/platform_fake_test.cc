/*
 * Checks the in-memory behaviour that other tests lean on when they run against FakePlatform
 * instead of a real machine. File calls go through DOS paths to a temporary tree on the host,
 * while time, keys, mouse, sound and screen are simulated. Each test builds its own platform, sets
 * it up through public fields and scripting calls, then reads back results and recorded calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "failure_of.h"
#include "fake_platform.h"
#include "platform_temp_tree.h"

namespace nodlog::testing {
namespace {

TEST(FakePlatformTest, FilesFollowEnvironmentAndWorkingDirSetAfterConstruction) {
  TempTree tree;
  tree.Write("c/PCB/PCBOARD.DAT", "dat\r\n");
  FakePlatform p;
  EXPECT_FALSE(p.CanOpenForReading("C:\\PCB\\PCBOARD.DAT"));  // no drive C: yet
  // The mapping is looked up at call time, so a change after construction takes effect at once.
  p.environment = {"KESTREL_DRIVE_C=" + tree.Path("c")};
  p.working_dir = tree.Path("c/PCB");
  EXPECT_TRUE(p.CanOpenForReading("C:\\PCB\\pcboard.dat"));
  EXPECT_EQ(p.Open("pcboard.dat", FileMode::kInput, FileAccess::kRead)->ReadLine(), "dat");
  // Only Open is recorded, with the path as given; the two probes above leave no entry.
  ASSERT_EQ(p.opens.size(), 1u);
  EXPECT_EQ(p.opens[0].path, "pcboard.dat");
  EXPECT_EQ(p.opens[0].mode, FileMode::kInput);
}

TEST(FakePlatformTest, InjectedFailuresByPathAndOperation) {
  TempTree tree;
  tree.Write("c/Who.dat", std::string(69, 'w'));
  FakePlatform p;
  p.environment = {"KESTREL_DRIVE_C=" + tree.Path("c")};
  p.InjectFailure("who.DAT", FakePlatform::FileOp::kOpen, 70);
  p.InjectFailure("WHO.DAT", FakePlatform::FileOp::kWrite, 61, 2);
  // Names match in any case and as part of the path. The count defaults to one failure, and -1
  // outlasts all four reads below.
  p.InjectFailure("who", FakePlatform::FileOp::kRead, 57, -1);
  p.InjectFailure("gone", FakePlatform::FileOp::kRemove, 75);

  EXPECT_FALSE(p.CanOpenForReading("C:\\WHO.DAT"));  // an open would fail now
  // The probe above saw the pending failure without using it up, so this open still gets it.
  EXPECT_EQ(FailureOf([&] { p.Open("C:\\WHO.DAT", FileMode::kBinary, FileAccess::kReadWrite); }),
            70);
  EXPECT_TRUE(p.CanOpenForReading("C:\\WHO.DAT"));
  auto ch = p.Open("C:\\WHO.DAT", FileMode::kBinary, FileAccess::kReadWrite);
  EXPECT_EQ(FailureOf([&] { ch->Put(1, "x"); }), 61);
  EXPECT_EQ(FailureOf([&] { ch->Put(1, "x"); }), 61);
  EXPECT_EQ(FailureOf([&] { ch->Put(1, "x"); }), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FailureOf([&] { ch->Get(1, 1); }), 57);
  char byte = '-';
  EXPECT_EQ(FailureOf([&] { ch->GetInto(1, std::span<char>(&byte, 1)); }), 57);
  EXPECT_EQ(byte, '-');
  EXPECT_EQ(FailureOf([&] { p.Remove("C:\\GONE.TXT"); }), 75);
  EXPECT_EQ(FailureOf([&] { p.Remove("C:\\GONE.TXT"); }), 53);  // the real outcome
  // The third Put reached the disk over the original 'w'.
  EXPECT_EQ(tree.Read("c/Who.dat")[0], 'x');
}

TEST(FakePlatformTest, VirtualClockKeysAndMouse) {
  FakePlatform p;
  p.PressKeyAt(10, 'B');
  p.PressKeyAt(5, 'A');
  p.PressKeyAt(10, 'C');
  p.MouseAt(3, MouseState{2, 4, true, false});
  p.MouseAt(100, MouseState{});

  EXPECT_FALSE(p.ReadKey().has_value());
  EXPECT_FALSE(p.ReadMouse().left);
  p.Sleep(5.0);  // no real time passes
  EXPECT_DOUBLE_EQ(p.Ticks(), 5.0 * kTicksPerSecond);
  EXPECT_TRUE(p.ReadMouse().left);
  EXPECT_EQ(p.ReadKey(), 'A');
  EXPECT_EQ(p.ReadKey(), 'B');
  EXPECT_EQ(p.ReadKey(), 'C');
  EXPECT_FALSE(p.ReadKey().has_value());
  // Empty reads count too: one before the sleep, three keys, one after.
  EXPECT_EQ(p.key_reads, 5);

  p.Tone(440, 9);
  ASSERT_EQ(p.tones.size(), 1u);
  EXPECT_EQ(p.tones[0].frequency, 440);
  EXPECT_DOUBLE_EQ(p.tones[0].at, 5.0 * kTicksPerSecond);
  EXPECT_DOUBLE_EQ(p.Ticks(), 5.0 * kTicksPerSecond + 9);
  // The tone's 9 ticks move the clock far enough for the mouse state set for tick 100.
  EXPECT_FALSE(p.ReadMouse().left);
  EXPECT_EQ(p.sleeps, std::vector<double>{5.0});
}

TEST(FakePlatformTest, ScreenTextIsTwentyFiveLines) {
  FakePlatform p;
  p.Screen().Locate(2, 3);
  p.Screen().Print("hi", false);
  std::string text = p.ScreenText();
  EXPECT_EQ(text.size(), 25u * 81u);
  // Each line is 80 columns plus a newline, so row 2 starts at offset 81; column 3 leaves two
  // blanks, and 2 + 2 + 76 = 80.
  EXPECT_EQ(text.substr(81, 81), "  hi" + std::string(76, ' ') + "\n");
}

}  // namespace
}  // namespace nodlog::testing
