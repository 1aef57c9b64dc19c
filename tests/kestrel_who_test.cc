// kestrel who on boards whose Who.dat the built nodlog wrote or the test laid out byte by
// byte, on a clock fixed at 03-10-2026 (day 69 of the year).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "kestrel/reading/node_status.h"
#include "kestrel/views/node_table.h"
#include "kestrel/views/text_table.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;

constexpr int kToday = 69;  // 03-10-2026

// A Who.dat record laid out by hand: day stamp, bytes 6-7, name, city, security, speed and
// USERS position; the reserved words are 0.
std::string Record(int stamp, const std::string& name,
                   const std::string& bytes6 = std::string(2, 0), char security = 20,
                   int user_pos = 401) {
  std::string r;
  r += static_cast<char>(stamp & 0xFF);
  r += static_cast<char>(stamp >> 8);
  r += std::string(4, '\0') + bytes6.substr(0, 2) + std::string(4, '\0');
  std::string text = name;
  text.resize(25, ' ');
  r += text;
  text = name.empty() ? "" : "SPRINGFIELD, IL";
  text.resize(24, ' ');
  r += text;
  r += name.empty() ? ' ' : security;
  r += name.empty() ? "     " : "14400";
  const int pos = name.empty() ? 0 : user_pos;
  r += static_cast<char>(pos & 0xFF);
  r += static_cast<char>(pos >> 8);
  return r;
}

class WhoTest : public ::testing::Test {
 protected:
  WhoTest() : board_(5) {}

  ProcessResult Kestrel(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KESTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = board_.board.Environment("C:\\KESTREL");
    for (std::string& e : testing::FakedClock("@2026-03-10 12:00:00")) env.push_back(std::move(e));
    return RunProcess(argv, env, board_.root.string());
  }
  void WriteWho(const std::string& bytes) {
    board_.board.WriteFile(std::string(WhoBoard::kHome) + "Who.dat", bytes);
  }
  bool WhoExists() const { return board_.board.Exists(std::string(WhoBoard::kHome) + "Who.dat"); }

  WhoBoard board_;
};

TEST_F(WhoTest, TellsALiveCallFromOneLeftByAnEarlierDay) {
  // Node 5 was added to Kestrel.cfg after Who.dat was made: it has no record yet.
  WriteWho(Record(kToday, "JOHN DOE") + Record(60, "JANE ROE") + Record(300, "OLD CALLER") +
           Record(kToday, ""));
  ProcessResult r = Kestrel({"who", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json nodes = nlohmann::json::parse(r.out)["nodes"];
  ASSERT_EQ(nodes.size(), 5u);
  const struct {
    const char* name;
    const char* since;
    bool stale;
  } on_line[] = {
      {"JOHN DOE", "2026-03-10", false},
      {"JANE ROE", "2026-03-01", true},
      {"OLD CALLER", "2025-10-27", true},  // a day later in the year than today: last year
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[i]["name"], on_line[i].name);
    EXPECT_EQ(nodes[i]["since"], on_line[i].since) << on_line[i].name;
    EXPECT_EQ(nodes[i]["stale"], on_line[i].stale) << on_line[i].name;
  }
  EXPECT_EQ(nodes[3], nlohmann::json::parse(R"({"node": 4, "on_line": false})"));
  EXPECT_EQ(nodes[4], nlohmann::json::parse(R"({"node": 5, "on_line": false})"));

  ProcessResult table = Kestrel({"who"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.out,
            "Node  Name                       City                      Sec  Speed  Since       On"
            "     Min\n"
            "1     JOHN DOE                   SPRINGFIELD, IL           20   14400  03-10-2026  -"
            "      -\n"
            "2     JANE ROE                   SPRINGFIELD, IL           20   14400  03-01-2026  -"
            "      -  stale: no log-off since (kestrel who --clear 2)\n"
            "3     OLD CALLER                 SPRINGFIELD, IL           20   14400  10-27-2025  -"
            "      -  stale: no log-off since (kestrel who --clear 3)\n"
            "4     free\n"
            "5     free\n");
}

// The time on comes from the node's PCBOARD.SYS when it names the caller of the record,
// else from the newest call of the node's caller log when that is the caller's; the minutes
// so far count from the log-on's day and time to the clock (12:00).
TEST_F(WhoTest, TimeOnFromPcboardSysOrTheCallerLog) {
  board_.LogOn(1, 2, "11:15");  // JOHN DOE, on line since today 11:15
  board_.LogOn(2, 3, "23:30");  // JANE ROE, since yesterday 23:30; PCBoard.SYS then rewritten
  board::WritePcboardSys(board_.board, WhoBoard::NodeDir(2), {"08:00", "2400", "SOMEONE", 9});
  board_.LogOn(3, 4, "10:00");  // BOB SMITH logged on after OLD CALLER's record
  board_.LogOn(4, 2, "12:30");  // a clock behind the log-on: no minutes
  WriteWho(Record(kToday, "JOHN DOE") + Record(kToday - 1, "JANE ROE") +
           Record(kToday, "OLD CALLER") + Record(kToday, "JOHN DOE"));
  ProcessResult r = Kestrel({"who", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json nodes = nlohmann::json::parse(r.out)["nodes"];
  const struct {
    nlohmann::json time_on, minutes;
  } cases[] = {{"11:15", 45}, {"23:30", 750}, {nullptr, nullptr}, {"12:30", nullptr}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(nodes[i]["time_on"], cases[i].time_on) << "node " << i + 1;
    EXPECT_EQ(nodes[i]["minutes"], cases[i].minutes) << "node " << i + 1;
  }
  ProcessResult table = Kestrel({"who"});
  EXPECT_THAT(table.out, HasSubstr("\n1     JOHN DOE                   SPRINGFIELD, IL           20"
                                   "   14400  03-10-2026  11:15  45\n"));
  EXPECT_THAT(table.out, HasSubstr("03-09-2026  23:30  750  stale: no log-off since"));
  EXPECT_THAT(table.out, HasSubstr("03-10-2026  -      -\n"));
}

TEST_F(WhoTest, WithoutWhoDatEveryNodeIsFree) {
  ASSERT_FALSE(WhoExists());
  ProcessResult r = Kestrel({"who"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("1     free\n2     free\n3     free\n4     free\n5     free\n"));
  ProcessResult clear = Kestrel({"who", "--clear", "1"});
  EXPECT_EQ(clear.status, 0) << clear.err;
  EXPECT_FALSE(WhoExists());
}

// Every page takes every page option (--title, --refresh), and says when it was made, so that
// a page that reloads itself shows how old what it shows is.
TEST_F(WhoTest, EveryPageTakesEveryPageOptionAndSaysWhenItWasMade) {
  board_.board.WriteFile(WhoBoard::BulletinFile(1), "JOHN DOE\r\n");
  const std::string page = (board_.root / "page.html").string();
  const struct {
    std::vector<std::string> args;
    std::string title;
  } pages[] = {
      {{"who"}, "Byte Barn: Who is on line"},
      {{"callers"}, "Byte Barn: Last callers"},
      {{"stats"}, "Byte Barn: The board at a glance"},
      {{"show", "--node", "1"}, "Byte Barn: Who1.BLT"},
  };
  for (const auto& p : pages) {
    std::vector<std::string> args = p.args;
    args.insert(args.end(), {"--html", page, "--title", "Byte Barn", "--refresh", "30"});
    ProcessResult r = Kestrel(args);
    ASSERT_EQ(r.status, 0) << p.args[0] << ": " << r.err;
    std::ifstream in(page, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_THAT(html, HasSubstr("<title>" + p.title + "</title>")) << p.args[0];
    EXPECT_THAT(html, HasSubstr("<meta http-equiv=\"refresh\" content=\"30\">")) << p.args[0];
    EXPECT_THAT(html, HasSubstr("<p class=\"made\">Made 03-10-2026 12:00:")) << p.args[0];
    EXPECT_THAT(html, HasSubstr("</p>\n</body>\n</html>\n")) << p.args[0];
  }
}

// The node table in a pipe keeps every column; on a terminal it fits the width: the name and
// city narrowed first (cut with a mark), then columns left out, the least needed first.
TEST(NodeTable, FitsTheTerminalAndKeepsEveryColumnInAPipe) {
  std::vector<kestrel::NodeLine> lines(3);
  for (int i = 0; i < 3; ++i) lines[i].node = i + 1;
  lines[0].on_line = true;
  lines[0].who = WhoRecord::Parse(Record(kToday, "MARGARET THATCHERSON JR"));
  lines[0].who.CallerCity = "SPRINGFIELD HEIGHTS, IL";
  lines[0].since = std::chrono::year(2026) / 3 / 10;
  lines[0].time_on = "11:15";
  lines[0].minutes = 45;
  lines[1] = lines[0];
  lines[1].node = 2;
  lines[1].stale = true;
  lines[1].since = std::chrono::year(2026) / 3 / 1;
  lines[1].minutes = 12345;
  const std::string head =
      "Node  Name                       City                      Sec  Speed  Since       On     "
      "Min\n";
  EXPECT_EQ(kestrel::NodeTable(lines, 0),
            head +
                "1     MARGARET THATCHERSON JR    SPRINGFIELD HEIGHTS, IL   20   14400  "
                "03-10-2026  11:15  45\n"
                "2     MARGARET THATCHERSON JR    SPRINGFIELD HEIGHTS, IL   20   14400  "
                "03-01-2026  11:15  12345  stale: no log-off since (kestrel who --clear 2)\n"
                "3     free\n");
  EXPECT_EQ(kestrel::NodeTable(lines, 80),
            "Node  Name           City            Sec  Speed  Since       On     Min\n"
            "1     MARGARET THA…  SPRINGFIELD H…  20   14400  03-10-2026  11:15  45\n"
            "2     MARGARET THA…  SPRINGFIELD H…  20   14400  03-01-2026  11:15  12345  stale\n"
            "3     free\n");
  for (size_t width : {100, 80, 60, 40, 24}) {
    const std::string table = kestrel::NodeTable(lines, width);
    size_t start = 0;
    for (size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(kestrel::Glyphs(table.substr(start, end - start)), width) << width << ":\n"
                                                                          << table;
    }
    // The node and the name always stay.
    EXPECT_THAT(table, HasSubstr("Node  Name")) << width;
  }
  EXPECT_THAT(kestrel::NodeTable(lines, 40), Not(HasSubstr("Sec")))
      << kestrel::NodeTable(lines, 40);
}

// Control bytes in a name reach JSON escaped, 0x7F included, so no terminal acts on them.
TEST_F(WhoTest, JsonEscapesEveryControlByte) {
  WriteWho(Record(kToday, std::string("\x1b[2J\x7f") + "X\x07"));
  ProcessResult r = Kestrel({"who", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"("name": "\u001b[2J\u007fX\u0007")"));
  for (char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
}

// --clear leaves Who.dat exactly as nodlog's log-off of that node would: the record emptied,
// its day stamp and bytes 6-7 kept, every other record as it was.
TEST_F(WhoTest, ClearEmptiesAStaleRecordAsALogOffDoes) {
  const std::string before =
      Record(kToday, "JOHN DOE") + Record(60, "JANE ROE", "\x12\x34") + Record(kToday, "");
  // What nodlog's log-off of node 2 makes of it.
  WriteWho(before);
  board_.LogOff(2, 3);
  testing::FakePlatform p;
  p.date = "03-10-2026";
  ASSERT_EQ(board_.Run(p, "2:OFF"), 0);
  const std::string logged_off = board_.WhoDat();
  ASSERT_EQ(logged_off.substr(69, 69), Record(60, "", "\x12\x34"));

  WriteWho(before);
  ProcessResult r = Kestrel({"who", "--clear", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "node 2: the record of JANE ROE (on line since 03-01-2026) is cleared\n");
  EXPECT_EQ(board_.WhoDat(), logged_off);

  // A record of today may be a live call: left unless forced. A free node stays as it is.
  ProcessResult live = Kestrel({"who", "--clear", "1"});
  EXPECT_EQ(live.status, 1);
  EXPECT_THAT(live.err, HasSubstr("JOHN DOE logged on today"));
  EXPECT_EQ(board_.WhoDat(), logged_off);
  ProcessResult free = Kestrel({"who", "--clear", "3"});
  EXPECT_EQ(free.status, 0);
  EXPECT_EQ(free.out, "node 3 is free already\n");
  EXPECT_EQ(board_.WhoDat(), logged_off);
  ProcessResult forced = Kestrel({"who", "--clear", "1", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(board_.WhoDat().substr(0, 69), Record(kToday, ""));
  EXPECT_EQ(board_.WhoDat().substr(69), logged_off.substr(69));
}

}  // namespace
}  // namespace nodlog
