// fuzz_seeds DIR: writes the seed inputs of every fuzz target into DIR/<target>/, each the
// file as the board builder (or a run of the program on its board) lays it out.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "board/pcboard_files.h"
#include "fuzz_board.h"
#include "messages/message_text.h"
#include "pcboard_sample_call.h"
#include "records/who_record.h"
#ifdef NODLOG_SEEDS_KESTREL
#include "kestrel/reading/package_config.h"
#endif

namespace {

namespace board = nodlog::board;
using nodlog::fuzz::FuzzBoard;
using nodlog::testing::WhoBoard;

std::filesystem::path out_dir;

void Seed(std::string_view target, std::string_view name, std::string_view bytes) {
  const std::filesystem::path dir = out_dir / target;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CommandTails() {
  for (const char* tail : {"1:ON", "1:OFF", "3:ON:ANYTHING", "/2 : off", "::3::ON", "2.5:ON",
                           "32768:ON", "0:ON", "1:LOGON", ""}) {
    std::string name = tail;
    for (char& c : name) c = (c == ':' || c == '/' || c == ' ') ? '_' : c;
    Seed("command_tail", name.empty() ? "empty" : name, tail);
  }
}

void PackageFiles() {
  const FuzzBoard b;
  Seed("options", "standard", b.Read("C:\\KESTREL\\Kestrel.opt"));
  auto options = board::StandardOptions(WhoBoard::kBulletinDir, 0);
  options.OptionFlags1 = 0;
  Seed("options", "no_limit_no_sound", options.Serialize());
  Seed("options", "short", b.Read("C:\\KESTREL\\Kestrel.opt").substr(0, 100));
  Seed("node_config", "three_nodes", b.Read("C:\\KESTREL\\Kestrel.cfg"));
  Seed("node_config", "one_node_and_a_part", b.Read("C:\\KESTREL\\Kestrel.cfg").substr(0, 100));
  Seed("message_file", "Kestrel.dat", b.Read("C:\\KESTREL\\Kestrel.dat"));
  Seed("message_file", "messages.txt", nodlog::DefaultMessageText());
}

void PcboardFiles() {
  const FuzzBoard b;
  Seed("pcboard_dat", "node1", b.Read(WhoBoard::NodeDir(1) + "\\PCBOARD.DAT"));
  board::PcboardDat dat;
  dat.users_path = WhoBoard::kUsersPath;
  dat.caller_log_path = "C:\\PCB\\MAIN\\CALLER1";
  dat.line_count = 100;
  Seed("pcboard_dat", "no_suffix_100_lines", board::PcboardDatText(dat));

  Seed("pcboard_sys", "ordinary_caller", b.Read(WhoBoard::NodeDir(1) + "\\PCBOARD.SYS"));
  Seed("pcboard_sys", "sysop", board::PcboardSysBytes({"09:05", "2400", "SYSOP", 1}));
  Seed("pcboard_sys", "excluded", board::PcboardSysBytes({"23:59", "38400", "MARTIN GLOVE", 3}));

  Seed("users_record", "users", board::UsersFileBytes(WhoBoard::Users()));
  Seed("users_record", "two_records",
       board::UsersFileBytes({{"SYSOP", "HOME", 110}, {"A B", "C", 255}}));

  FuzzBoard off;
  off.who.LogOff(1, 2);
  Seed("caller_log", "log_off", off.Read(WhoBoard::CallerLog(1)));
  off.who.LogOn(1, 3, "15:00", "2400");
  Seed("caller_log", "next_log_on", off.Read(WhoBoard::CallerLog(1)));
  // kestrel callers reads whole logs; the first byte picks the size of the pieces.
  Seed("kestrel_caller_log", "two_calls", "\x3F" + off.Read(WhoBoard::CallerLog(1)));
  off.who.date8 = "03-07-94";
  off.who.LogOn(2, 4, "00:05", "28800");
  off.who.LogOff(2, 4, "01:10", 65);
  Seed("kestrel_caller_log", "next_day",
       "\x07" + off.Read(WhoBoard::CallerLog(2)) + board::CallerLogRecord("not a log line"));
  // Both log-on forms, and near misses of PCBoard's fixed records.
  Seed("kestrel_caller_log", "both_forms",
       "\x11" + board::CallerLogRule() +
           board::CallerLogRecord("09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN") +
           board::CallerLogRecord("      Minutes Used: 12") +
           board::CallerLogRecord("09-06-93 (12:44) (3) RAY COOK Off Normally") +
           board::CallerLogRule() +
           board::CallerLogRecord("09-06-93 (13:00) JOHN  DOE  (2400) (G)  SPRINGFIELD") +
           board::CallerLogRecord("      Minutes Used: 7 min") +
           board::CallerLogRecord("09-06-93 (13:09) (0) JOHN DOE Carrier Lost"));
  // What calls did: PCBoard's own sample call, then its detail forms cut at odd places,
  // spoilt, of no known form, and outside any call.
  Seed("kestrel_caller_log", "pcboard_sample_call", "\x40" + nodlog::testing::PcboardSampleCall());
  const char* const odd[] = {
      "09-06-93 (23:50) JOHN DOE (2400) (G) SPRINGFIELD",
      "      (U) NEWFILE.ZIP  Aborted using Y  T/E=12  CPS=2",
      "      (D) AVERYLONGFILENAMEINDEED.ZIP  Completed using Z (B)  T/E=1  CPS=1877",
      "      Batch Upld: 2  Bytes: 1234567  Avg. CPS: 3300 (3400)",
      "      Batch Dnld: 1  Byt",
      "      Caller Number: 1,06x",
      "      Opened Door (TW2) at 23:55",
      "      Back from DOS at 00:1",
      "      Opened Door (LORD",
      "      Opened Door (LORD) at 00:20",
      "      Main Board (0) Joined",
      "      (1) Joined",
      "      Message Left: #1234",
      "      Comment Left:",
      "      Something new in 15.4",
      "      Keyboard Time Expired!",
      "      Carrier Lost ...",
      "      Minutes Used: 31"};
  std::string log = board::CallerLogRule();
  for (const char* line : odd) log += board::CallerLogRecord(line);
  log += board::CallerLogRule() + board::CallerLogRecord("      New after the rule");
  Seed("kestrel_caller_log", "details_cut_and_spoilt", "\x13" + log);
}

void RunFiles() {
  FuzzBoard b(3, 40);
  Seed("who_dat", "created", WhoBoard(3).WhoDat());
  b.Run("1:ON");
  b.Run("2:ON");
  Seed("who_dat", "two_on_line", b.who.WhoDat());
  Seed("kestrel_who", "two_on_line", b.who.WhoDat());
  Seed("bulletin", "one_log_on", b.who.Bulletin(1));
  b.who.LogOff(1, 2);
  b.Run("1:OFF");
  Seed("who_dat", "one_left", b.who.WhoDat());
  Seed("bulletin", "one_call", b.who.Bulletin(1));
  Seed("kestrel_bulletin_view", "one_call", b.who.Bulletin(1));
  for (int call = 0; call < 9; ++call) {
    b.who.LogOn(1, 4, "16:00", "9600");
    b.Run("1:ON");
    b.who.LogOff(1, 4);
    b.Run("1:OFF");
  }
  Seed("bulletin", "near_the_limit", b.who.Bulletin(1));
  Seed("kestrel_bulletin_view", "many_calls", b.who.Bulletin(1));
  Seed("bulletin", "one_empty_line", "\r\n");
}

void Paths() {
  Seed("path_map", "standard",
       "KESTREL=C:\\KESTREL\nC:\\PCB\\NODE1\\pcboard.dat\n\\KESTREL.ERR\nWho1.BLT\n");
  Seed("path_map", "path_search", "PATH=/usr/bin:C:\\KESTREL\nCWD=c/PCB\n..\\..\\KESTREL\n");
  Seed("path_map", "second_drive",
       "KESTREL_DRIVE_D=d\nCWD=c/PCB/NODE1\nKESTREL=D:\\;NS\nD:x\nd:\\a\\..\\..\\b\n");
  Seed("path_map", "host_home", "KESTREL=/c/KESTREL/\nPATH=C:\\X;C:\\KESTREL\n/etc/x\n");
}

#ifdef NODLOG_SEEDS_KESTREL
void KestrelConfig() {
  nodlog::kestrel::PackageConfig config;
  config.options = board::StandardOptions(WhoBoard::kBulletinDir);
  config.pcboard_dirs = {WhoBoard::NodeDir(1), WhoBoard::NodeDir(2)};
  config.messages = nodlog::DefaultMessages();
  Seed("kestrel_config", "default_messages", nodlog::kestrel::FormatConfig(config, "seed"));
  Seed("kestrel_config", "message_file",
       "message_file = \"messages.txt\"\n[options]\nversion = \"v1.0\"\nbeep_frequency = 440\n"
       "sound = false\nbulletin_max_lines = 0\nbulletin_dir = \"C:\\\\PCB\\\\BLT\\\\\"\n"
       "[[node]]\npcboard_dir = \"C:\\\\PCB\\\\NODE1\"\n");
  config.messages = {{1, "One"}, {211, "Not configured"}};
  config.default_messages = false;
  Seed("kestrel_config", "own_messages", nodlog::kestrel::FormatConfig(config, "seed"));
}

void KestrelServeQuery() {
  Seed("kestrel_serve_query", "all_keys", "since=1994-03-01&until=03-31-1994&node=2&last=50");
  Seed("kestrel_serve_query", "escaped", "last=%31%30&since=1996-02-29+");
  Seed("kestrel_serve_query", "empty_values", "since=&until=&node=");
  Seed("kestrel_serve_query", "listen_v6", "[::1]:8437");
  Seed("kestrel_serve_query", "listen_v4", "127.0.0.1:0");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds DIR\n";
    return 2;
  }
  out_dir = argv[1];
  CommandTails();
  PackageFiles();
  PcboardFiles();
  RunFiles();
  Paths();
#ifdef NODLOG_SEEDS_KESTREL
  KestrelConfig();
  KestrelServeQuery();
#endif
  return 0;
}
