// Who.dat through whole runs of the program, in-process on the fake platform.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

using std::string_literals::operator""s;

// Records written out byte by byte. 1994 is 0x07CA; 03-06-1994 is day 65 (0x41).
const std::string kEmpty1994 = "\xCA\x07"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
const std::string kEmptyDay65 =
    "\x41\x00"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
const std::string kJohnDoe = "\x41\x00"s + std::string(10, '\0') +
                             "JOHN DOE                 "
                             "SPRINGFIELD, IL         "
                             "\x14"
                             "14400"
                             "\x91\x01"s;
const std::string kSysop = "\x41\x00"s + std::string(10, '\0') +
                           "SYSOP                    "
                           "HOME BASE               "
                           "\x6E"
                           "2400 "
                           "\x01\x00"s;

TEST(WhoFileTest, ALogOnFromEachStartStateOfWhoDat) {
  const std::string other = kJohnDoe.substr(0, 6) + "\x12\x34"s + kJohnDoe.substr(8);
  struct Case {
    const char* what;
    std::optional<std::string> before;  // Who.dat before the run; none: no file
    int node;
    uint16_t record;  // 1: the sysop, at 09:00 and 2400; else at 14:35 and 14400
    std::string after;
  } cases[] = {
      {"a new file holds every node stamped with the year, then the run's record", std::nullopt, 2,
       2, kEmpty1994 + kJohnDoe + kEmpty1994},
      {"a file shorter than one record counts as new", std::string(68, 'x'), 2, 2,
       kEmpty1994 + kJohnDoe + kEmpty1994},
      {"an existing file is not made again and the other records stay",
       other + kEmpty1994 + kJohnDoe, 2, 1, other + kSysop + kJohnDoe},
      {"the sysop stores position one", std::nullopt, 2, 1, kEmpty1994 + kSysop + kEmpty1994},
      {"a record beyond the end reads empty and the write extends the file with empty records",
       kEmptyDay65, 3, 2, kEmptyDay65 + kEmpty1994 + kJohnDoe},
      {"a record cut short at the end is written over with an empty one",
       kEmptyDay65 + kEmptyDay65.substr(0, 30), 3, 2, kEmptyDay65 + kEmpty1994 + kJohnDoe},
  };
  for (const Case& c : cases) {
    WhoBoard b(3);
    if (c.before) b.board.WriteFile("C:\\KESTREL\\Who.dat", *c.before);
    if (c.record == 1) {
      b.LogOn(c.node, 1, "09:00", "2400");
    } else {
      b.LogOn(c.node, c.record);
    }
    EXPECT_EQ(b.Run(std::to_string(c.node) + ":ON"), 0) << c.what;
    EXPECT_EQ(b.WhoDat(), c.after) << c.what;
  }
}

TEST(WhoFileTest, LogOffEmptiesTheRecordButKeepsTheDayOfTheLogOn) {
  WhoBoard b(3);
  b.LogOn(2, 2);
  ASSERT_EQ(b.Run("2:ON"), 0);
  b.LogOff(2, 2);
  FakePlatform off;
  off.date = "03-07-1994";
  EXPECT_EQ(b.Run(off, "2:OFF"), 0);
  EXPECT_EQ(b.WhoDat(), kEmpty1994 + kEmptyDay65 + kEmpty1994);
}

// Records what the run does on Who.dat's channel, in order.
class WhoDatWatch : public FakePlatform {
 public:
  std::vector<std::string> ops;

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override {
    auto inner = FakePlatform::Open(path, mode, access);
    if (path.find("Who.dat") == std::string::npos) return inner;
    return std::make_unique<Channel>(std::move(inner), ops);
  }

 private:
  class Channel : public FileChannel {
   public:
    Channel(std::unique_ptr<FileChannel> inner, std::vector<std::string>& ops)
        : inner_(std::move(inner)), ops_(ops) {}
    int64_t Length() override {
      ops_.push_back("Length");
      return inner_->Length();
    }
    std::string Get(int64_t position, size_t n) override {
      ops_.push_back("Get " + std::to_string(position));
      return inner_->Get(position, n);
    }
    void Put(int64_t position, std::string_view bytes) override {
      ops_.push_back("Put " + std::to_string(position) + " " + std::to_string(bytes.size()));
      inner_->Put(position, bytes);
    }
    bool AtEnd() override { return inner_->AtEnd(); }
    std::string ReadLine() override { return inner_->ReadLine(); }
    void Write(std::string_view bytes) override { inner_->Write(bytes); }
    void Guard() override {
      ops_.push_back("Guard");
      inner_->Guard();
    }
    void Unguard() override {
      ops_.push_back("Unguard");
      inner_->Unguard();
    }

   private:
    std::unique_ptr<FileChannel> inner_;
    std::vector<std::string>& ops_;
  };
};

TEST(WhoFileTest, TheGuardCoversTheLengthTestAndTheCreationOnly) {
  WhoBoard b(3);
  b.LogOn(2, 2);
  WhoDatWatch p;
  ASSERT_EQ(b.Run(p, "2:ON"), 0);
  EXPECT_EQ(p.ops, (std::vector<std::string>{"Guard", "Length", "Put 1 207", "Unguard", "Get 70",
                                             "Put 70 69"}));
  WhoDatWatch again;
  b.LogOn(2, 3);
  ASSERT_EQ(b.Run(again, "2:ON"), 0);
  EXPECT_EQ(again.ops,
            (std::vector<std::string>{"Guard", "Length", "Unguard", "Get 70", "Put 70 69"}));
}

// A board grown from 3 nodes to 6 after Who.dat was made: node 6's log-on extends the file
// with records 4 and 5 as new empty ones (a day stamp of the year, blanks, security blank),
// never as zero bytes that a later run of node 4 would take for day 0 and security 0.
TEST(WhoFileTest, TheRecordsBetweenTheEndAndALogOnBeyondItAreEmptyRecords) {
  WhoBoard b(6);
  b.board.WriteFile("C:\\KESTREL\\Who.dat", kEmpty1994 + kEmpty1994 + kEmpty1994);
  WhoDatWatch p;
  b.LogOn(6, 2);
  ASSERT_EQ(b.Run(p, "6:ON"), 0);
  EXPECT_EQ(b.WhoDat(), kEmpty1994 + kEmpty1994 + kEmpty1994 + kEmpty1994 + kEmpty1994 + kJohnDoe);
  // The extension under the guard, in one write from the first missing record.
  EXPECT_EQ(std::vector<std::string>(p.ops.end() - 4, p.ops.end()),
            (std::vector<std::string>{"Guard", "Length", "Put 208 207", "Unguard"}));
}

TEST(WhoFileTest, NodesBeyondFourHundredSeventyFiveHaveTheirRecord) {
  WhoBoard b(500);
  b.LogOn(500, 2);
  EXPECT_EQ(b.Run("500:ON"), 0);
  const std::string who = b.WhoDat();
  ASSERT_EQ(who.size(), 500u * 69);
  EXPECT_EQ(who.substr(size_t{499} * 69), kJohnDoe);
  EXPECT_EQ(who.substr(size_t{475} * 69, 69), kEmpty1994);
}

TEST(WhoFileTest, CallersBeyondSixteenBitPositionsAreOrdinaryCallers) {
  WhoBoard b(3);
  // USERS record 40000 (unsigned 16-bit in PCBOARD.SYS) in a sparse file.
  const auto users = b.board.Host(WhoBoard::kUsersPath);
  {
    std::fstream f(users, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(400LL * 39999);
    f << board::UserRecordBytes({"FAR AWAY", "NOME, AK", 40});
  }
  b.LogOn(2, 40000, "14:35", "14400", "FAR AWAY");
  EXPECT_EQ(b.Run("2:ON"), 0);
  const std::string rec = b.WhoDat().substr(69, 69);
  EXPECT_EQ(rec.substr(12, 25), "FAR AWAY                 ");
  EXPECT_EQ(rec.substr(37, 24), "NOME, AK                ");
  EXPECT_EQ(rec[61], '\x28');
  EXPECT_EQ(rec.substr(67), "\xFF\x7F"s);  // 32767
  EXPECT_NE(b.Bulletin(2).find("FAR AWAY"), std::string::npos);
}

TEST(WhoFileTest, UsersRecordZeroIsAFailureForTheTrapAndNothingIsWrittenBack) {
  WhoBoard b(3);
  b.LogOn(2, 0, "14:35", "14400", "NOBODY");
  EXPECT_EQ(b.Run("2:ON"), 63);
  EXPECT_EQ(b.WhoDat(), kEmpty1994 + kEmpty1994 + kEmpty1994);
}

TEST(WhoFileTest, DateChangedOnlyOnTheFirstLogOnOfTheDay) {
  WhoBoard b(3);
  b.board.WriteFile(WhoBoard::BulletinFile(2), "old line\r\n");  // no header in the way
  b.LogOn(2, 2);
  FakePlatform first;
  ASSERT_EQ(b.Run(first, "2:ON"), 0);
  b.LogOn(2, 3, "14:40", "9600");
  FakePlatform second;
  ASSERT_EQ(b.Run(second, "2:ON"), 0);
  const std::string blt = b.Bulletin(2);
  size_t first_pair = blt.find("Calls For 03-06-1994");
  ASSERT_NE(first_pair, std::string::npos);
  EXPECT_EQ(blt.find("Calls For", first_pair + 1), std::string::npos);
  EXPECT_LT(blt.find("JOHN DOE"), blt.find("JANE ROE"));
  EXPECT_GT(blt.find("JOHN DOE"), first_pair);
  // The second log-on overwrote the first.
  EXPECT_EQ(b.WhoDat().substr(69 + 12, 8), "JANE ROE");
}

}  // namespace
}  // namespace nodlog::testing
