#include "records/who_record.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlog {
namespace {

using std::string_literals::operator""s;

// Node 3 on line: JOHN DOE of SPRINGFIELD, security 20, 14400 bps, USERS record 2 (401).
const std::string kOccupied =
    "\x41\x00"s
    "\x00\x00"s
    "\x00\x00"s
    "\x12\x34"s
    "\x00\x00"s
    "\x00\x00"s
    "JOHN DOE                 "
    "SPRINGFIELD, IL         "
    "\x14"
    "14400"
    "\x91\x01"s;

TEST(WhoRecordTest, ParsesEveryFieldAtItsOffset) {
  ASSERT_EQ(kOccupied.size(), 69u);
  WhoRecord r = WhoRecord::Parse(kOccupied);
  EXPECT_EQ(r.DayStamp, 65);
  EXPECT_EQ(r.Reserved6[0], 0x12);
  EXPECT_EQ(r.Reserved6[1], 0x34);
  EXPECT_EQ(r.CallerName, "JOHN DOE                 ");
  EXPECT_EQ(r.CallerCity, "SPRINGFIELD, IL         ");
  EXPECT_EQ(r.CallerSecurity, 20);
  EXPECT_EQ(r.CallerSpeed, "14400");
  EXPECT_EQ(r.UserPos, 401);
  EXPECT_EQ(r.Serialize(), kOccupied);
}

TEST(WhoRecordTest, EmptyRecordHoldsTheYearBlanksAndNoPosition) {
  const std::string expected = "\xCA\x07"s + std::string(10, '\0') + std::string(25 + 24, ' ') +
                               " " + std::string(5, ' ') + "\x00\x00"s;
  EXPECT_EQ(WhoRecord::Empty(1994).Serialize(), expected);
}

TEST(WhoRecordTest, ClearKeepsDayStampAndBytesSixAndSeven) {
  WhoRecord r = WhoRecord::Parse(kOccupied);
  r.Reserved2 = 5;
  r.Clear();
  const std::string expected = "\x41\x00"s + std::string(4, '\0') + "\x12\x34"s +
                               std::string(4, '\0') + std::string(25 + 24 + 1 + 5, ' ') +
                               "\x00\x00"s;
  EXPECT_EQ(r.Serialize(), expected);
}

TEST(WhoRecordTest, TextsAreCutOrPaddedToTheirWidths) {
  WhoRecord r;
  r.CallerName = "A NAME LONGER THAN TWENTY-FIVE";
  r.CallerSpeed = "96";
  const std::string b = r.Serialize();
  EXPECT_EQ(b.substr(12, 25), "A NAME LONGER THAN TWENTY");
  EXPECT_EQ(b.substr(62, 5), "96   ");
}

TEST(WhoRecordTest, PositionIsWideForEveryNode) {
  EXPECT_EQ(WhoRecordPos(1), 1);
  EXPECT_EQ(WhoRecordPos(2), 70);
  EXPECT_EQ(WhoRecordPos(10), 622);
  EXPECT_EQ(WhoRecordPos(476), 32776);  // beyond 16 bits
  EXPECT_EQ(WhoRecordPos(32767), 2260855);
}

TEST(WhoRecordTest, UserPosKeepsSixteenBitPositionsAndMarksLargerOnes) {
  EXPECT_EQ(UserPosFor(1), 1);
  EXPECT_EQ(UserPosFor(401), 401);
  EXPECT_EQ(UserPosFor(32401), 32401);  // record 82
  EXPECT_EQ(UserPosFor(32801), 32767);  // record 83
  EXPECT_EQ(UserPosFor(400LL * 65534 + 1), 32767);
}

}  // namespace
}  // namespace nodlog
