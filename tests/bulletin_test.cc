#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/bulletin_format.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

const std::string kRule(77, '\xC4');

TEST(BulletinPathTest, DirectoryIsAPrefixAndTheNodeKeepsAllDigits) {
  struct Case {
    const char* dir;
    int node;
    const char* path;
  } cases[] = {
      {"C:\\PCB\\GEN\\", 7, "C:\\PCB\\GEN\\Who7.BLT"},
      {"  C:\\PCB\\GEN\\   ", 12, "C:\\PCB\\GEN\\Who12.BLT"},
      {"C:\\PCB\\GEN", 7, "C:\\PCB\\GENWho7.BLT"},
      {"", 3, "Who3.BLT"},
      {"C:\\B\\", 100, "C:\\B\\Who100.BLT"},
      {"C:\\B\\", 10, "C:\\B\\Who10.BLT"},
      {"C:\\B\\", 32767, "C:\\B\\Who32767.BLT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BulletinPath(c.dir, c.node), c.path) << c.dir << " " << c.node;
  }
}

TEST(LineCounterTest, CountsEveryKindOfLineEndAndAnUnendedLastLine) {
  struct Case {
    std::string text;
    int64_t lines;
  } cases[] = {
      {"", 0},       {"\r\n", 1},   {"a", 1},        {"a\r\nb", 2}, {"a\r\nb\r\n", 2},
      {"a\nb\n", 2}, {"a\rb\r", 2}, {"\r\r\n\n", 3}, {"\n\r", 2},   {"ab\r\n\r\ncd", 3},
  };
  for (const auto& c : cases) {
    LineCounter whole;
    whole.Add(c.text);
    EXPECT_EQ(whole.Lines(), c.lines) << ::testing::PrintToString(c.text);
    LineCounter bytewise;  // pieces split anywhere, a CR LF included
    for (char ch : c.text) bytewise.Add(std::string(1, ch));
    EXPECT_EQ(bytewise.Lines(), c.lines) << ::testing::PrintToString(c.text);
  }
}

TEST(BulletinLinesTest, HeaderLinesByteForByte) {
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 1), "@X0F@CLS@@PON@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 2),
            "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
            "@X1F@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 3), "@X0F@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 4), "@X0B\xDA" + kRule + "@X01\xBF@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 5),
            "@X0B\xB3@X0F                              Who Called Node 7@POS:79@@X01\xB3"
            "@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::HeaderTop(1234, 5).substr(39, 20), "Who Called Node 1234");
  EXPECT_EQ(bulletin_lines::HeaderBottom(7), "@X0B\xB3@X04" + kRule + "@X01\xB3@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::HeaderBottom(8),
            "@X0B\xB3@X0E User Name                City, State             Time On  Speed   "
            "Sec@POS:79@@X01\xB3@CLREOL@@X0F");
  EXPECT_EQ(bulletin_lines::HeaderBottom(9), bulletin_lines::HeaderBottom(7));
}

TEST(BulletinLinesTest, DatePairCallerLineAndLogOffPair) {
  EXPECT_EQ(bulletin_lines::DateLine("03-06-1994"),
            "@X0B\xB3@X0F                             Calls For 03-06-1994@POS:79@@X01\xB3"
            "@CLREOL@");
  EXPECT_EQ(bulletin_lines::DateRule(), "@X0B\xB3@X0C" + kRule + "@X01\xB3@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::CallerLine("JOHN DOE", "SPRINGFIELD, IL", "14:35", "14400", "20"),
            "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   "
            "20 @POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::CallerLine("A NAME OF MORE THAN 25 CHARS", "X", "9:05", "", "255"),
            "@X0B\xB3@X0F A NAME OF MORE THAN 25 CHX                        9:05            "
            "255@POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::LogOffLine("14:50", "15 "),
            "@X0B\xB3@X07           Time off : 14:50                    Min used : 15 "
            "@POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::LogOffRule(), bulletin_lines::DateRule());
}

TEST(BulletinSafeTest, ControlBytesAndAtSignsLoseTheirPowerNotTheirWidth) {
  EXPECT_EQ(BulletinSafe("J@NE @X0C DOE"), "J*NE *X0C DOE");
  EXPECT_EQ(BulletinSafe(std::string("A\x1B[2J\x07\x7F"
                                     "B\x00",
                                     9)),
            "A [2J  B ");
  EXPECT_EQ(BulletinSafe("M\x81NCHEN \xB3"), "M\x81NCHEN \xB3");  // code page 437 letters stay
}

// --- the bulletin through whole runs

using std::string_literals::operator""s;

const std::string kCrLf = "\r\n";

std::string Header(int node, const std::string& date) {
  return "@X0F@CLS@@PON@\r\n"
         "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
         "@X1F@CLREOL@\r\n"
         "@X0F@CLREOL@\r\n"
         "@X0B\xDA" +
         kRule +
         "@X01\xBF@CLREOL@\r\n"
         "@X0B\xB3@X0F                              Who Called Node " +
         std::to_string(node) +
         "@POS:79@@X01\xB3@CLREOL@@X04\r\n"
         "@X0B\xB3@X0F                             Calls For " +
         date +
         "@POS:79@@X01\xB3@CLREOL@\r\n"
         "@X0B\xB3@X04" +
         kRule +
         "@X01\xB3@CLREOL@@X04\r\n"
         "@X0B\xB3@X0E User Name                City, State             Time On  Speed   Sec"
         "@POS:79@@X01\xB3@CLREOL@@X0F\r\n"
         "@X0B\xB3@X04" +
         kRule + "@X01\xB3@CLREOL@@X04\r\n";
}

std::string DatePair(const std::string& date) {
  return "@X0B\xB3@X0F                             Calls For " + date +
         "@POS:79@@X01\xB3@CLREOL@\r\n"
         "@X0B\xB3@X0C" +
         kRule + "@X01\xB3@CLREOL@@X04\r\n";
}

const std::string kJohnLine =
    "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20 "
    "@POS:79@@X01\xB3@CLREOL@\r\n";
const std::string kJaneLine =
    "@X0B\xB3@X0F JANE ROE                 DAYTON, OH               15:00   2400    30 "
    "@POS:79@@X01\xB3@CLREOL@\r\n";
const std::string kJohnOff =
    "@X0B\xB3@X07           Time off : 14:50                    Min used : 15 "
    "@POS:79@@X01\xB3@CLREOL@\r\n"
    "@X0B\xB3@X0C" +
    kRule + "@X01\xB3@CLREOL@@X04\r\n";

// n lines of old calls.
std::string OldLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "old call " + std::to_string(i) + "\r\n";
  return s;
}

// One log-on (and, when asked, its log-off) on node 2 of a fresh board whose bulletin
// starts as `before`; returns the bulletin.
struct Day {
  int16_t max_lines = 200;
  std::string before;  // "" with `missing` false is an empty file
  bool missing = true;
};

TEST(BulletinWriterTest, StartingRotatingOrAppending) {
  struct Case {
    const char* what;
    Day day;
    std::string after;  // before + what the log-on wrote
  } cases[] = {
      {"missing: header, then the line, no second date pair",
       {200, "", true},
       Header(2, "03-06-1994") + kJohnLine},
      {"empty file", {200, "", false}, Header(2, "03-06-1994") + kJohnLine},
      {"two bytes: header appended",
       {200, "\r\n", false},
       "\r\n" + Header(2, "03-06-1994") + kJohnLine},
      {"99 lines of 100: appended",
       {100, OldLines(99), false},
       OldLines(99) + DatePair("03-06-1994") + kJohnLine},
      {"100 lines of 100: started again",
       {100, OldLines(100), false},
       Header(2, "03-06-1994") + kJohnLine},
      {"a last line without its end counts",
       {100, OldLines(99) + "x", false},
       Header(2, "03-06-1994") + kJohnLine},
      {"limit 0 restarts every file longer than 2 bytes",
       {0, "abc", false},
       Header(2, "03-06-1994") + kJohnLine},
      {"limit 0 leaves 2 bytes", {0, "ab", false}, "ab" + Header(2, "03-06-1994") + kJohnLine},
      // A last line left without its end gets one before the run's lines; the count of
      // lines is not changed by it.
      {"a last line without its end",
       {200, OldLines(3) + "@X0E  Sysop note: closed Sunday", false},
       OldLines(3) + "@X0E  Sysop note: closed Sunday\r\n" + DatePair("03-06-1994") + kJohnLine},
      {"a last line ended by a lone CR",
       {200, OldLines(3) + "note\r", false},
       OldLines(3) + "note\r\n" + DatePair("03-06-1994") + kJohnLine},
      {"binary bytes",
       {200, "\x00\xFF\x1A\r\n\x00x\x00"s, false},
       "\x00\xFF\x1A\r\n\x00x\x00\r\n"s + DatePair("03-06-1994") + kJohnLine},
      {"99 lines of 100, the last without its end: appended",
       {100, OldLines(98) + "x", false},
       OldLines(98) + "x\r\n" + DatePair("03-06-1994") + kJohnLine},
      {"one byte: header appended", {200, "x", false}, "x" + Header(2, "03-06-1994") + kJohnLine},
  };
  for (const auto& c : cases) {
    testing::WhoBoard b(3, c.day.max_lines);
    if (!c.day.missing) b.board.WriteFile(testing::WhoBoard::BulletinFile(2), c.day.before);
    b.LogOn(2, 2);
    ASSERT_EQ(b.Run("2:ON"), 0) << c.what;
    EXPECT_EQ(b.Bulletin(2), c.after) << c.what;
  }
}

// A log-off appends its pair whatever the count: the line limit is tested on log-ons only,
// so a log-off never wipes the line of its own log-on.
TEST(BulletinWriterTest, ALogOffNeverStartsTheBulletinAgain) {
  struct Case {
    int16_t max_lines;
    std::string before;
    std::string after_log_on;
  } cases[] = {
      {0, "", Header(2, "03-06-1994") + kJohnLine},
      {10, "", Header(2, "03-06-1994") + kJohnLine},
      {11, "", Header(2, "03-06-1994") + kJohnLine},
      {100, OldLines(97), OldLines(97) + DatePair("03-06-1994") + kJohnLine},  // 100 lines
  };
  for (const auto& c : cases) {
    testing::WhoBoard b(3, c.max_lines);
    if (!c.before.empty()) b.board.WriteFile(testing::WhoBoard::BulletinFile(2), c.before);
    b.LogOn(2, 2);
    testing::FakePlatform on;
    ASSERT_EQ(b.Run(on, "2:ON"), 0) << c.max_lines;
    ASSERT_EQ(b.Bulletin(2), c.after_log_on) << c.max_lines;
    b.LogOff(2, 2, "14:50", 15);
    ASSERT_EQ(b.Run("2:OFF"), 0) << c.max_lines;
    EXPECT_EQ(b.Bulletin(2), c.after_log_on + kJohnOff) << c.max_lines;
    // The next log-on finds the limit reached and starts again.
    b.LogOn(2, 3, "15:00", "2400");
    ASSERT_EQ(b.Run("2:ON"), 0) << c.max_lines;
    EXPECT_EQ(b.Bulletin(2), Header(2, "03-06-1994") + kJaneLine) << c.max_lines;
  }
}

// Records the writes to the node's bulletin; refuses its opens for output `refusals` times
// with `refusal`.
class BulletinWatch : public testing::FakePlatform {
 public:
  std::vector<std::string> writes;
  int refusals = 0;
  int16_t refusal = 70;

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override {
    const bool bulletin = path.find(".BLT") != std::string::npos;
    if (bulletin && mode == FileMode::kOutput && refusals > 0) {
      --refusals;
      throw Failure{refusal, false, path};
    }
    auto inner = FakePlatform::Open(path, mode, access);
    if (!bulletin) return inner;
    return std::make_unique<Channel>(std::move(inner), writes);
  }

 private:
  class Channel : public FileChannel {
   public:
    Channel(std::unique_ptr<FileChannel> inner, std::vector<std::string>& writes)
        : inner_(std::move(inner)), writes_(writes) {}
    int64_t Length() override { return inner_->Length(); }
    std::string Get(int64_t position, size_t n) override { return inner_->Get(position, n); }
    void Put(int64_t position, std::string_view bytes) override { inner_->Put(position, bytes); }
    bool AtEnd() override { return inner_->AtEnd(); }
    std::string ReadLine() override { return inner_->ReadLine(); }
    void Write(std::string_view bytes) override {
      writes_.emplace_back(bytes);
      inner_->Write(bytes);
    }
    void Guard() override { inner_->Guard(); }
    void Unguard() override { inner_->Unguard(); }

   private:
    std::unique_ptr<FileChannel> inner_;
    std::vector<std::string>& writes_;
  };
};

// A kill between two writes must not leave half a header or half a pair for callers to read.
TEST(BulletinWriterTest, TheHeaderAndEachPairReachTheFileInOneWrite) {
  testing::WhoBoard b(3, 100);
  b.board.WriteFile(testing::WhoBoard::BulletinFile(2), OldLines(3) + "x");
  b.LogOn(2, 2);
  BulletinWatch on;
  ASSERT_EQ(b.Run(on, "2:ON"), 0);
  EXPECT_EQ(on.writes, (std::vector<std::string>{"\r\n" + DatePair("03-06-1994"), kJohnLine}));
  b.LogOff(2, 2, "14:50", 15);
  BulletinWatch off;
  ASSERT_EQ(b.Run(off, "2:OFF"), 0);
  EXPECT_EQ(off.writes, std::vector<std::string>{kJohnOff});
  b.board.WriteFile(testing::WhoBoard::BulletinFile(2), "");
  b.LogOn(2, 2);
  BulletinWatch fresh;
  ASSERT_EQ(b.Run(fresh, "2:ON"), 0);
  EXPECT_EQ(fresh.writes, (std::vector<std::string>{Header(2, "03-06-1994"), kJohnLine}));
}

// When the full bulletin cannot be deleted it is emptied instead; when it cannot be emptied
// either, that is a failure for the trap: never a second header glued to the old calls.
TEST(BulletinWriterTest, AFullBulletinThatCannotBeDeletedIsEmptied) {
  struct Case {
    const char* what;
    int refusals;
    int16_t refusal;
    int status;
    bool restarted;
  } cases[] = {
      {"emptied", 0, 0, 0, true},
      {"held by another process a while: retried", 2, 70, 0, true},
      {"cannot be written", 1, 75, 75, false},
  };
  for (const auto& c : cases) {
    testing::WhoBoard b(3, 10);
    b.board.WriteFile(testing::WhoBoard::BulletinFile(2), OldLines(10));
    b.LogOn(2, 2);
    BulletinWatch p;
    p.InjectFailure("Who2.BLT", testing::FakePlatform::FileOp::kRemove, 70, -1);
    p.refusals = c.refusals;
    p.refusal = c.refusal;
    EXPECT_EQ(b.Run(p, "2:ON"), c.status) << c.what;
    EXPECT_EQ(b.Bulletin(2), c.restarted ? Header(2, "03-06-1994") + kJohnLine : OldLines(10))
        << c.what;
  }
}

TEST(BulletinWriterTest, LimitZeroStartsAgainOnEveryRun) {
  testing::WhoBoard b(3, 0);
  for (int run = 0; run < 3; ++run) {
    b.LogOn(2, 2);
    ASSERT_EQ(b.Run("2:ON"), 0);
    EXPECT_EQ(b.Bulletin(2), Header(2, "03-06-1994") + kJohnLine) << run;
  }
}

TEST(BulletinWriterTest, AShortDayOnOneNode) {
  testing::WhoBoard b(3);
  const auto run = [&](const std::string& date, const std::string& tail) {
    testing::FakePlatform p;
    p.date = date;
    EXPECT_EQ(b.Run(p, tail), 0) << tail;
  };
  b.LogOn(2, 2);
  run("03-06-1994", "2:ON");
  b.LogOff(2, 2, "14:50", 15);
  run("03-06-1994", "2:OFF");
  // After midnight: the first log-on writes the date pair, the second does not.
  b.LogOn(2, 3, "15:00", "2400");
  run("03-07-1994", "2:ON");
  b.LogOn(2, 2);
  run("03-07-1994", "2:ON");
  EXPECT_EQ(b.Bulletin(2), Header(2, "03-06-1994") + kJohnLine + kJohnOff + DatePair("03-07-1994") +
                               kJaneLine + kJohnLine);
}

TEST(BulletinWriterTest, TheSysopGetsTheDatePairButNoLines) {
  testing::WhoBoard b(3);
  b.board.WriteFile(testing::WhoBoard::BulletinFile(2), "old\r\n");
  b.LogOn(2, 1, "09:05", "2400");
  ASSERT_EQ(b.Run("2:ON"), 0);
  EXPECT_EQ(b.Bulletin(2), "old\r\n" + DatePair("03-06-1994"));
  b.LogOff(2, 1);
  ASSERT_EQ(b.Run("2:OFF"), 0);
  EXPECT_EQ(b.Bulletin(2), "old\r\n" + DatePair("03-06-1994"));
}

TEST(BulletinWriterTest, CallersTextsAreMadeSafeInTheBulletinOnly) {
  testing::WhoBoard b(3);
  std::string users = b.board.ReadFile(testing::WhoBoard::kUsersPath);
  users += board::UserRecordBytes({"J@NE\x01ROE", "@X0C\x1B[2J", 40});  // record 5
  b.board.WriteFile(testing::WhoBoard::kUsersPath, users);
  b.LogOn(2, 5, "14:35", "14400", "J@NE ROE");
  ASSERT_EQ(b.Run("2:ON"), 0);
  EXPECT_EQ(b.Bulletin(2),
            Header(2, "03-06-1994") +
                "@X0B\xB3@X0F J*NE ROE                 *X0C [2J                 14:35   14400   "
                "40 @POS:79@@X01\xB3@CLREOL@\r\n");
  const std::string record = b.WhoDat().substr(69, 69);
  EXPECT_EQ(record.substr(12, 25), "J@NE\x01ROE" + std::string(17, ' '));
  EXPECT_EQ(record.substr(37, 24), "@X0C\x1B[2J" + std::string(16, ' '));
}

// PCBOARD.SYS's time and speed and the caller log's time off and minutes come from outside
// too: none of them may carry a display code or a control byte into the bulletin.
TEST(BulletinWriterTest, EveryFieldFromOutsideIsMadeSafe) {
  testing::WhoBoard b(3);
  b.LogOn(2, 2, "\x07@X0C", "@CLS@");
  ASSERT_EQ(b.Run("2:ON"), 0);
  EXPECT_EQ(b.WhoDat().substr(69 + 62, 5), "@CLS@");  // Who.dat keeps what it read
  board::AppendFile(b.board, testing::WhoBoard::CallerLog(2),
                    board::CallerLogRecord("      Minutes Used: \x1B@") +
                        board::CallerLogRecord("03-06-94 (@CLS@) JOHN DOE Off Normally") +
                        board::CallerLogRule());
  testing::FakePlatform off;
  ASSERT_EQ(b.Run(off, "2:OFF"), 0);
  EXPECT_EQ(b.Bulletin(2),
            Header(2, "03-06-1994") +
                "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL           *X0C   *CLS*   "
                "20 @POS:79@@X01\xB3@CLREOL@\r\n"
                "@X0B\xB3@X07           Time off : *CLS*                    Min used :  * "
                "@POS:79@@X01\xB3@CLREOL@\r\n"
                "@X0B\xB3@X0C" +
                kRule + "@X01\xB3@CLREOL@@X04\r\n");
}

TEST(BulletinWriterTest, NodesAboveNinetyNineHaveTheirOwnBulletin) {
  testing::WhoBoard b(100);
  b.LogOn(100, 2);
  ASSERT_EQ(b.Run("100:ON"), 0);
  EXPECT_EQ(b.board.ReadFile("C:\\PCB\\BLT\\Who100.BLT"), Header(100, "03-06-1994") + kJohnLine);
  EXPECT_FALSE(b.board.Exists("C:\\PCB\\BLT\\Who10.BLT"));
}

}  // namespace
}  // namespace nodlog
