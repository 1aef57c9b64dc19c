#include <gtest/gtest.h>

#include <string>

#include "failure_of.h"
#include "frame/channels.h"
#include "frame_fixture.h"
#include "platform/failure.h"

namespace nodlog {
namespace {

using testing::BoardTest;
using testing::FailureOf;

using ChannelTableTest = BoardTest;

TEST_F(ChannelTableTest, NumbersOutsideTheTableAreBadFileNumbers) {
  board_.WriteFile("C:\\A.TXT", "a");
  ChannelTable& table = prog().channels;
  for (int number : {0, -1, channel::kLast + 1, 255}) {
    EXPECT_EQ(FailureOf([&] {
                table.Open(number, prog().platform, "C:\\A.TXT", FileMode::kBinary,
                           FileAccess::kRead);
              }),
              failure::kBadFileNameOrNumber)
        << number;
    EXPECT_FALSE(table.IsOpen(number)) << number;
    EXPECT_EQ(FailureOf([&] { table.Get(number); }), failure::kBadFileNameOrNumber) << number;
    table.Close(number);  // nothing to close
  }
}

TEST_F(ChannelTableTest, EachNumberHoldsItsOwnFileUntilClosed) {
  board_.WriteFile("C:\\A.TXT", "first");
  board_.WriteFile("C:\\B.TXT", "second");
  ChannelTable& table = prog().channels;
  table.Open(1, prog().platform, "C:\\A.TXT", FileMode::kBinary, FileAccess::kRead);
  table.Open(channel::kLast, prog().platform, "C:\\B.TXT", FileMode::kBinary, FileAccess::kRead);
  EXPECT_EQ(table.Get(1).Get(1, 5), "first");
  EXPECT_EQ(table.Get(channel::kLast).Get(1, 6), "second");
  // Opening a number again closes what it held; a failed open leaves it closed.
  table.Open(1, prog().platform, "C:\\B.TXT", FileMode::kBinary, FileAccess::kRead);
  EXPECT_EQ(table.Get(1).Get(1, 6), "second");
  EXPECT_NE(FailureOf([&] {
              table.Open(1, prog().platform, "C:\\MISSING.TXT", FileMode::kBinaryExisting,
                         FileAccess::kRead);
            }),
            0);
  EXPECT_FALSE(table.IsOpen(1));
  EXPECT_EQ(FailureOf([&] { table.Get(1); }), failure::kBadFileNameOrNumber);
  table.Close(channel::kLast);
  EXPECT_FALSE(table.IsOpen(channel::kLast));
  table.Open(2, prog().platform, "C:\\A.TXT", FileMode::kBinary, FileAccess::kRead);
  table.CloseAll();
  for (int number = 1; number <= channel::kLast; ++number) EXPECT_FALSE(table.IsOpen(number));
}

}  // namespace
}  // namespace nodlog
