// The built program run as a process, as PCBoard runs it, on boards in temporary
// directories. The clock is fixed with libfaketime where it is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/strings.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

using std::string_literals::operator""s;

// Starts the program on the board with `argument`; returns its process id.
// `speed` > 1 runs the faked clock that much faster, so the program's waits pass quickly.
pid_t Start(const WhoBoard& b, const std::string& argument, const std::string& dump = "",
            int speed = 1) {
  std::vector<std::string> env = b.board.Environment("C:\\KESTREL");
  env.push_back("PATH=/usr/bin:/bin");
  if (!dump.empty()) env.push_back("KESTREL_SCREEN_DUMP=" + dump);
  env.push_back("LD_PRELOAD=" NODLOG_FAKETIME_LIBRARY);
  std::string faketime = "FAKETIME=@1994-03-06 14:35:00";
  if (speed > 1) faketime += " x" + std::to_string(speed);
  env.push_back(faketime);
  env.push_back("FAKETIME_NO_CACHE=1");
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = NODLOG_BINARY;
  std::string arg = argument;
  char* argv[] = {binary.data(), arg.data(), nullptr};
  const std::string cwd = b.board.DriveC().string();

  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProcess(const WhoBoard& b, const std::string& argument, const std::string& dump = "",
               int speed = 1) {
  return Wait(Start(b, argument, dump, speed));
}

const std::string kRule(77, '\xC4');

TEST(EndToEndTest, LogOnAndLogOffWriteWhoDatAndTheBulletin) {
  WhoBoard b(3);
  b.LogOn(2, 2, "14:35", "14400");
  const std::string dump = (b.root / "screen.txt").string();
  ASSERT_EQ(RunProcess(b, "2:ON", dump), 0);

  const std::string empty = "\xCA\x07"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  const std::string john = "\x41\x00"s + std::string(10, '\0') +
                           "JOHN DOE                 "
                           "SPRINGFIELD, IL         "
                           "\x14"
                           "14400"
                           "\x91\x01"s;
  EXPECT_EQ(b.WhoDat(), empty + john + empty);

  b.LogOff(2, 2, "14:50", 15);
  ASSERT_EQ(RunProcess(b, "2:OFF", dump), 0);
  const std::string cleared = "\x41\x00"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  EXPECT_EQ(b.WhoDat(), empty + cleared + empty);

  EXPECT_EQ(b.Bulletin(2),
            "@X0F@CLS@@PON@\r\n"
            "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
            "@X1F@CLREOL@\r\n"
            "@X0F@CLREOL@\r\n"
            "@X0B\xDA" +
                kRule +
                "@X01\xBF@CLREOL@\r\n"
                "@X0B\xB3@X0F                              Who Called Node 2"
                "@POS:79@@X01\xB3@CLREOL@@X04\r\n"
                "@X0B\xB3@X0F                             Calls For 03-06-1994"
                "@POS:79@@X01\xB3@CLREOL@\r\n"
                "@X0B\xB3@X04" +
                kRule +
                "@X01\xB3@CLREOL@@X04\r\n"
                "@X0B\xB3@X0E User Name                City, State             Time On  Speed   Sec"
                "@POS:79@@X01\xB3@CLREOL@@X0F\r\n"
                "@X0B\xB3@X04" +
                kRule +
                "@X01\xB3@CLREOL@@X04\r\n"
                "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20 "
                "@POS:79@@X01\xB3@CLREOL@\r\n"
                "@X0B\xB3@X07           Time off : 14:50                    Min used : 15 "
                "@POS:79@@X01\xB3@CLREOL@\r\n"
                "@X0B\xB3@X0C" +
                kRule + "@X01\xB3@CLREOL@@X04\r\n");

  // The final screen of the log-off: the window stays, " Done! " on its status row.
  std::ifstream in(dump);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_NE(lines[15].find(" Done! "), std::string::npos) << lines[15];
  EXPECT_NE(lines[10].find("JOHN DOE"), std::string::npos) << lines[10];
}

TEST(EndToEndTest, AMissingPcboardSysEndsWithStatusFive) {
  WhoBoard b(3);
  std::filesystem::remove(b.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS"));
  const std::string dump = (b.root / "screen.txt").string();
  EXPECT_EQ(RunProcess(b, "2:OFF", dump, 40), 5);
  std::ifstream in(dump);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(second, FitField("  C:\\PCB\\NODE2\\PCBOARD.SYS was not found.", 80));
  EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2)));
}

TEST(EndToEndTest, SixtyFourNodesAtOnceOnANewWhoDat) {
  constexpr int kNodes = 64;
  WhoBoard b(kNodes);
  const auto users = WhoBoard::Users();
  for (int node = 1; node <= kNodes; ++node) {
    b.LogOn(node, static_cast<uint16_t>(2 + node % 3), "14:35", "9600");
  }
  std::vector<pid_t> pids;
  for (int node = 1; node <= kNodes; ++node) pids.push_back(Start(b, std::to_string(node) + ":ON"));
  for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(Wait(pids[node - 1]), 0) << node;

  const int16_t day = 65;  // 6 March 1994, the faked clock's day
  const std::string stamp{static_cast<char>(day & 0xFF), static_cast<char>(day >> 8)};
  std::string who = b.WhoDat();
  ASSERT_EQ(who.size(), 69u * kNodes);
  for (int node = 1; node <= kNodes; ++node) {
    const board::User& u = users[1 + node % 3];
    const std::string record = who.substr(size_t{69} * (node - 1), 69);
    EXPECT_EQ(record.substr(0, 2), stamp) << node;
    EXPECT_EQ(record.substr(12, 25), FitField(u.name, 25)) << node;
    EXPECT_EQ(static_cast<uint8_t>(record[61]), u.security) << node;
    EXPECT_EQ(record.substr(62, 5), "9600 ") << node;
    EXPECT_GT(static_cast<uint8_t>(record[67]) | (static_cast<uint8_t>(record[68]) << 8), 1)
        << node;
  }

  for (int node = 1; node <= kNodes; ++node) b.LogOff(node, static_cast<uint16_t>(2 + node % 3));
  pids.clear();
  for (int node = 1; node <= kNodes; ++node) {
    pids.push_back(Start(b, std::to_string(node) + ":OFF"));
  }
  for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(Wait(pids[node - 1]), 0) << node;
  who = b.WhoDat();
  ASSERT_EQ(who.size(), 69u * kNodes);
  const std::string cleared = stamp + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  for (int node = 1; node <= kNodes; ++node) {
    EXPECT_EQ(who.substr(size_t{69} * (node - 1), 69), cleared) << node;
  }
  for (int node = 1; node <= kNodes; ++node) {
    EXPECT_NE(b.Bulletin(node).find("Min used : 15 "), std::string::npos) << node;
  }
}

}  // namespace
}  // namespace nodlog::testing
