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
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/sample_board.h"
#include "board/standard_board.h"

namespace {

namespace board = nodlog::board;

int Number(const std::string& text) {
  size_t used = 0;
  const int value = std::stoi(text, &used);
  if (used != text.size()) throw std::invalid_argument("not a number: " + text);
  return value;
}

board::Board DriveC(const std::filesystem::path& dir) { return board::Board(dir / "c"); }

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
      const int nodes = args.size() == 2 ? Number(args[1]) : board::sample::kDefaultNodes;
      if (nodes < 1 || nodes > 32767) throw std::invalid_argument("nodes from 1 to 32767");
      board::sample::WriteSampleBoard(DriveC(args[0]), nodes);
      std::cout << "Sample board written: drive C: is " << args[0] << "/c, the package is in "
                << board::standard::kHome << "\n";
    } else if (args.size() == 6 && args[0] == "logon") {
      board::sample::LogOn(DriveC(args[1]), Number(args[2]), Number(args[3]), args[4], args[5]);
    } else if (args.size() == 5 && args[0] == "logoff") {
      board::sample::LogOff(DriveC(args[1]), Number(args[2]), args[3], Number(args[4]));
    } else if (args.size() == 4 && args[0] == "detail") {
      // Asked before the board is made, which would make its directory.
      if (!std::filesystem::is_directory(std::filesystem::path(args[1]) / "c")) {
        throw std::runtime_error("no caller log of node " + args[2] + " on the board");
      }
      board::sample::Detail(DriveC(args[1]), Number(args[2]), args[3]);
    } else if (args.size() == 3 && args[0] == "rest") {
      board::sample::Rest(DriveC(args[1]), Number(args[2]));
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "make_board: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
