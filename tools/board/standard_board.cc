#include "board/standard_board.h"

#include <filesystem>

namespace nodlog::board::standard {

std::string NodeDir(int node) { return "C:\\PCB\\NODE" + std::to_string(node); }
std::string CallerLog(int node) { return kCallerLogPath + std::to_string(node); }
std::string BulletinFile(int node) {
  return kBulletinDir + ("Who" + std::to_string(node)) + ".BLT";
}

void WriteNode(const Board& board, int node) {
  PcboardDat dat;
  dat.users_path = kUsersPath;
  dat.caller_log_path = kCallerLogPath;
  dat.caller_log_suffix = std::to_string(node);
  WritePcboardDat(board, NodeDir(node), dat);
  WritePcboardSys(board, NodeDir(node), {});
  board.WriteFile(CallerLog(node), CallerLogRule());
}

void WriteBoard(const Board& board, int nodes, const std::vector<User>& users, int16_t max_lines,
                int nodes_made) {
  std::vector<std::string> dirs;
  for (int node = 1; node <= nodes; ++node) dirs.push_back(NodeDir(node));
  board.WritePackage(kHome, StandardOptions(kBulletinDir, max_lines), dirs);
  std::filesystem::create_directories(board.Host(kBulletinDir));
  board.WriteFile(kUsersPath, UsersFileBytes(users));
  for (int node = 1; node <= nodes_made; ++node) WriteNode(board, node);
}

}  // namespace nodlog::board::standard
