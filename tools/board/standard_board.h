#ifndef NODLOG_TOOLS_BOARD_STANDARD_BOARD_H_
#define NODLOG_TOOLS_BOARD_STANDARD_BOARD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/pcboard_files.h"

namespace nodlog::board {

// The standard board, which the sample board and the tests' boards share: the package in
// C:\KESTREL\, bulletins in C:\PCB\BLT\, node n's PCBoard directory C:\PCB\NODEn, one USERS
// file (C:\PCB\MAIN\USERS) and one caller log per node (C:\PCB\MAIN\CALLERn, through the
// suffix line of PCBOARD.DAT).
namespace standard {

inline constexpr const char* kHome = "C:\\KESTREL\\";
inline constexpr const char* kBulletinDir = "C:\\PCB\\BLT\\";
inline constexpr const char* kUsersPath = "C:\\PCB\\MAIN\\USERS";
inline constexpr const char* kCallerLogPath = "C:\\PCB\\MAIN\\CALLER";

std::string NodeDir(int node);
std::string CallerLog(int node);
std::string BulletinFile(int node);

// Node `node`'s PCBoard files: PCBOARD.DAT, an empty PCBOARD.SYS and a caller log holding
// its first rule.
void WriteNode(const Board& board, int node);

// The package for nodes 1 to `nodes` (standard options with `max_lines`), the bulletin
// directory, the USERS file of `users` (record 1 first) and the PCBoard files of nodes 1 to
// `nodes_made`.
void WriteBoard(const Board& board, int nodes, const std::vector<User>& users, int16_t max_lines,
                int nodes_made);

}  // namespace standard
}  // namespace nodlog::board

#endif  // NODLOG_TOOLS_BOARD_STANDARD_BOARD_H_
