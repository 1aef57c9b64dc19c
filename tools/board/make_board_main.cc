// make_board DIR [NODES]: writes the sample board into DIR. DIR/c stands for drive C: (run the
// program with KESTREL_DRIVE_C=DIR/c); the package lives in C:\KESTREL\ (KESTREL=C:\KESTREL).
// The board has NODES nodes, three unless given (C:\PCB\NODE1 to NODE3, each with PCBOARD.DAT
// and PCBOARD.SYS), one USERS file (C:\PCB\MAIN\USERS, the sysop in record 1) and a caller
// log per node (C:\PCB\MAIN\CALLER1 to CALLER3). make_board --help prints the usage.
//
// make_board logon DIR NODE RECORD HH:MM SPEED: what PCBoard does when the caller of USERS
//   record RECORD logs on to NODE: writes the node's PCBOARD.SYS and appends the log-on to
//   its caller log (dated today).
// make_board logoff DIR NODE HH:MM MINUTES: what PCBoard does when that caller leaves: the
//   minutes used, "Off Normally" and the closing rule in the caller log.
// make_board detail DIR NODE TEXT: what PCBoard writes while the caller is on line: TEXT as
//   a detail line of the node's caller log (indented by 6), such as "(D) SHOWFR11.ZIP
//   Completed using Z (B)  T/E=1  CPS=1877" (docs/caller-log-format.md has the forms).
// make_board rest DIR NODE: what PCBoard does once the log-off's batch step has run: leaves
//   the node's PCBOARD.SYS at rest, with no caller on line.
#include <cctype>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/pcboard_files.h"
#include "board/standard_board.h"
#include "records/pcboard_records.h"
#include "support/strings.h"

namespace {

namespace board = nodlog::board;

using board::standard::CallerLog;
using board::standard::kHome;
using board::standard::NodeDir;
constexpr int kSampleNodes = 3;

const std::vector<board::User>& SampleUsers() {
  static const std::vector<board::User> users{
      {"SAM SYSOP", "HOME BASE", 110},      {"JOHN DOE", "SPRINGFIELD, IL", 20},
      {"JANE ROE", "DAYTON, OH", 30},       {"BOB SMITH", "AUSTIN, TX", 10},
      {"MARIA GARCIA", "SANTA FE, NM", 20}, {"LEE WONG", "PORTLAND, OR", 50},
  };
  return users;
}

// Today as the caller log dates its lines: MM-DD-YY.
std::string LogDate() {
  char text[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(text, sizeof text, "%m-%d-%y", std::localtime(&now));
  return text;
}

void MakeSampleBoard(const std::filesystem::path& dir, int nodes) {
  board::standard::WriteBoard(board::Board(dir / "c"), nodes, SampleUsers(), /*max_lines=*/200,
                              nodes);
}

int Number(const std::string& text) {
  size_t used = 0;
  const int value = std::stoi(text, &used);
  if (used != text.size()) throw std::invalid_argument("not a number: " + text);
  return value;
}

void LogOn(const std::filesystem::path& dir, int node, int record, const std::string& time,
           const std::string& speed) {
  const auto& users = SampleUsers();
  if (record < 1 || record > static_cast<int>(users.size())) {
    throw std::invalid_argument("no such USERS record: " + std::to_string(record));
  }
  board::Board b(dir / "c");
  const board::User& user = users[record - 1];
  board::WritePcboardSys(b, NodeDir(node), {time, speed, user.name, static_cast<uint16_t>(record)});
  board::AppendFile(b, CallerLog(node),
                    board::CallerLogOn(LogDate(), time, user.name, speed, user.city,
                                       {board::detail::Connect("CONNECT " + speed + "/ARQ"),
                                        board::detail::CallerNumber(1000 + record),
                                        board::detail::CallerSecurity(user.security)}));
}

void LogOff(const std::filesystem::path& dir, int node, const std::string& time, int minutes) {
  board::Board b(dir / "c");
  const std::string sys = b.ReadFile(NodeDir(node) + "\\PCBOARD.SYS");
  namespace ps = nodlog::pcboard_sys;
  if (sys.size() < ps::kNamePosition - 1 + ps::kNameWidth) {
    throw std::runtime_error("nobody is on line on node " + std::to_string(node));
  }
  const std::string name = nodlog::Trim(sys.substr(ps::kNamePosition - 1, ps::kNameWidth));
  board::AppendFile(b, CallerLog(node), board::CallerLogOff(LogDate(), time, name, minutes));
}

void Detail(const std::filesystem::path& dir, int node, const std::string& text) {
  // Asked before the Board is made, which would make its directory.
  if (!std::filesystem::is_directory(dir / "c") ||
      !board::Board(dir / "c").Exists(CallerLog(node))) {
    throw std::runtime_error("no caller log of node " + std::to_string(node) + " on the board");
  }
  board::Board b(dir / "c");
  board::AppendFile(b, CallerLog(node), board::CallerLogDetails({text}));
}

void Rest(const std::filesystem::path& dir, int node) {
  board::Board b(dir / "c");
  if (!b.Exists(NodeDir(node) + "\\PCBOARD.DAT")) {
    throw std::runtime_error("no node " + std::to_string(node) + " on the board");
  }
  board::WritePcboardSysAtRest(b, NodeDir(node));
}

constexpr const char* kUsage =
    "usage: make_board DIR [NODES]\n"
    "       make_board logon DIR NODE RECORD HH:MM SPEED\n"
    "       make_board logoff DIR NODE HH:MM MINUTES\n"
    "       make_board detail DIR NODE TEXT\n"
    "       make_board rest DIR NODE\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

// An argument that starts with '-' is an option, never a directory: make_board has none but
// --help, so that a mistyped option writes no board into a directory named after it.
bool IsOption(const std::string& arg) { return !arg.empty() && arg[0] == '-'; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  for (const std::string& arg : args) {
    // A negative number (NODES, MINUTES) is refused as a number below.
    if (IsOption(arg) && (arg.size() < 2 || !std::isdigit(static_cast<unsigned char>(arg[1])))) {
      std::cerr << "make_board: unknown option: " << arg << "\n";
      return Usage();
    }
  }
  try {
    if (args.size() == 1 || (args.size() == 2 && args[0] != "logon" && args[0] != "logoff" &&
                             args[0] != "detail" && args[0] != "rest")) {
      const int nodes = args.size() == 2 ? Number(args[1]) : kSampleNodes;
      if (nodes < 1 || nodes > 32767) throw std::invalid_argument("nodes from 1 to 32767");
      MakeSampleBoard(args[0], nodes);
      std::cout << "Sample board written: drive C: is " << args[0] << "/c, the package is in "
                << kHome << "\n";
    } else if (args.size() == 6 && args[0] == "logon") {
      LogOn(args[1], Number(args[2]), Number(args[3]), args[4], args[5]);
    } else if (args.size() == 5 && args[0] == "logoff") {
      LogOff(args[1], Number(args[2]), args[3], Number(args[4]));
    } else if (args.size() == 4 && args[0] == "detail") {
      Detail(args[1], Number(args[2]), args[3]);
    } else if (args.size() == 3 && args[0] == "rest") {
      Rest(args[1], Number(args[2]));
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "make_board: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
