#include "who_board_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "board/standard_board.h"
#include "frame/main_sequence.h"
#include "platform_temp_tree.h"
#include "wholog/who_called_run.h"

namespace nodlog::testing {

WhoBoard::WhoBoard(int n, int16_t max_lines)
    : root(MakeTempDir("nodlog-who")), board(root / "c"), nodes(n) {
  board::standard::WriteBoard(board, nodes, Users(), max_lines, std::min(nodes, kNodesMadeAtOnce));
}

WhoBoard::WhoBoard(int n, std::filesystem::path at, bool write)
    : root(std::move(at)), board(root / "c"), nodes(n) {
  if (write) {
    std::filesystem::create_directories(root);
    board::standard::WriteBoard(board, nodes, Users(), 200, std::min(nodes, kNodesMadeAtOnce));
  }
}

void WhoBoard::MakeNode(int node) { board::standard::WriteNode(board, node); }

WhoBoard::~WhoBoard() {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

std::vector<board::User> WhoBoard::Users() {
  return {{"SYSOP", "HOME BASE", 110},
          {"JOHN DOE", "SPRINGFIELD, IL", 20},
          {"JANE ROE", "DAYTON, OH", 30},
          {"BOB SMITH", "AUSTIN, TX", 10}};
}

std::string WhoBoard::NodeDir(int node) { return board::standard::NodeDir(node); }
std::string WhoBoard::CallerLog(int node) { return board::standard::CallerLog(node); }
std::string WhoBoard::BulletinFile(int node) { return board::standard::BulletinFile(node); }

void WhoBoard::LogOn(int node, uint16_t record, const std::string& time, const std::string& speed,
                     const std::string& name) {
  if (!board.Exists(NodeDir(node) + "\\PCBOARD.DAT")) MakeNode(node);
  const auto users = Users();
  board::User user = record >= 1 && record <= users.size() ? users[record - 1] : board::User{};
  if (!name.empty()) user.name = name;
  board::WritePcboardSys(board, NodeDir(node), {time, speed, user.name, record});
  board::AppendFile(board, CallerLog(node),
                    board::CallerLogOn(date8, time, user.name, speed, user.city));
}

void WhoBoard::LogOff(int node, uint16_t record, const std::string& time, int minutes) {
  const auto users = Users();
  const std::string name = record >= 1 && record <= users.size() ? users[record - 1].name : "";
  board::AppendFile(board, CallerLog(node), board::CallerLogOff(date8, time, name, minutes));
}

void WhoBoard::Prepare(FakePlatform& platform, const std::string& tail) const {
  platform.environment = board.Environment("C:\\KESTREL");
  platform.working_dir = board.DriveC().string();
  platform.command_tail = tail;
}

int WhoBoard::Run(FakePlatform& platform, const std::string& tail) const {
  Prepare(platform, tail);
  return RunProgram(platform, {WhoCalledRun, SyntaxScreen});
}

int WhoBoard::Run(const std::string& tail) const {
  FakePlatform platform;
  return Run(platform, tail);
}

}  // namespace nodlog::testing
