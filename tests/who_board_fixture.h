#ifndef NODLOG_TESTS_WHO_BOARD_FIXTURE_H_
#define NODLOG_TESTS_WHO_BOARD_FIXTURE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/pcboard_files.h"
#include "board/standard_board.h"
#include "fake_platform.h"

namespace nodlog::testing {

// The standard board (board/standard_board.h) with `nodes` nodes, in a fresh temporary
// directory removed at the end.
class WhoBoard {
 public:
  static constexpr const char* kHome = board::standard::kHome;
  static constexpr const char* kBulletinDir = board::standard::kBulletinDir;
  static constexpr const char* kUsersPath = board::standard::kUsersPath;
  static constexpr const char* kCallerLogPath = board::standard::kCallerLogPath;

  explicit WhoBoard(int nodes, int16_t max_lines = 200);
  // A board in `root` (a directory that exists), written there when `write` is set, else
  // one already written (another view of it, as another machine mounts it). Its files
  // are removed at the end either way.
  WhoBoard(int nodes, std::filesystem::path root, bool write);
  ~WhoBoard();
  WhoBoard(const WhoBoard&) = delete;
  WhoBoard& operator=(const WhoBoard&) = delete;

  // The PCBoard files of a node: PCBOARD.DAT, an empty PCBOARD.SYS, a caller log holding
  // its first rule. The constructor makes the first kNodesMadeAtOnce nodes; LogOn the rest.
  void MakeNode(int node);
  static constexpr int kNodesMadeAtOnce = 8;

  // Record 1 the sysop, then ordinary callers.
  static std::vector<board::User> Users();

  static std::string NodeDir(int node);
  static std::string CallerLog(int node);
  static std::string BulletinFile(int node);

  // PCBoard's part of a log-on: PCBOARD.SYS of the caller of USERS record `record` (its
  // name from the USERS list, or `name` when given) and the log-on lines in the caller log.
  void LogOn(int node, uint16_t record, const std::string& time = "14:35",
             const std::string& speed = "14400", const std::string& name = "");
  // PCBoard's part of a log-off: the minutes, "Off Normally" and the rule in the caller log.
  void LogOff(int node, uint16_t record, const std::string& time = "14:50", int minutes = 15);

  // A platform that runs `tail` on this board, in-process.
  void Prepare(FakePlatform& platform, const std::string& tail) const;
  // Runs the program in-process with `tail`; the platform keeps what it recorded.
  int Run(FakePlatform& platform, const std::string& tail) const;
  // The same on a platform of its own, for a run whose recording is not looked at.
  int Run(const std::string& tail) const;

  std::string WhoDat() const { return board.ReadFile(std::string(kHome) + "Who.dat"); }
  std::string Bulletin(int node) const { return board.ReadFile(BulletinFile(node)); }

  std::filesystem::path root;
  board::Board board;
  int nodes;
  std::string date8 = "03-06-94";  // the caller log's date
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_WHO_BOARD_FIXTURE_H_
