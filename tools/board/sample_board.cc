#include "board/sample_board.h"

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "board/standard_board.h"
#include "records/pcboard_records.h"
#include "support/strings.h"

namespace nodlog::board::sample {
namespace {

using standard::CallerLog;
using standard::NodeDir;

const std::vector<User>& SampleUsers() {
  static const std::vector<User> users{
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

void RequireNode(const Board& board, int node) {
  if (node < 1 || !board.Exists(NodeDir(node) + "\\PCBOARD.DAT")) {
    throw std::runtime_error("no node " + std::to_string(node) + " on the board");
  }
}

}  // namespace

void WriteSampleBoard(const Board& board, int nodes) {
  standard::WriteBoard(board, nodes, SampleUsers(), /*max_lines=*/200, nodes);
}

bool IsSampleBoard(const Board& board) {
  return board.Exists(standard::kUsersPath) &&
         board.ReadFile(standard::kUsersPath) == UsersFileBytes(SampleUsers());
}

std::string LogOn(const Board& board, int node, int record, const std::string& time,
                  const std::string& speed) {
  const auto& users = SampleUsers();
  if (record < 1 || record > static_cast<int>(users.size())) {
    throw std::invalid_argument("no such USERS record: " + std::to_string(record) +
                                " (the sample callers are records 1 to " +
                                std::to_string(users.size()) + ")");
  }
  RequireNode(board, node);
  const User& user = users[record - 1];
  WritePcboardSys(board, NodeDir(node), {time, speed, user.name, static_cast<uint16_t>(record)});
  AppendFile(
      board, CallerLog(node),
      CallerLogOn(LogDate(), time, user.name, speed, user.city,
                  {detail::Connect("CONNECT " + speed + "/ARQ"),
                   detail::CallerNumber(1000 + record), detail::CallerSecurity(user.security)}));
  return user.name;
}

std::string LogOff(const Board& board, int node, const std::string& time, int minutes) {
  RequireNode(board, node);
  const std::string sys = board.ReadFile(NodeDir(node) + "\\PCBOARD.SYS");
  namespace ps = pcboard_sys;
  std::string name = sys.size() < ps::kNamePosition - 1 + ps::kNameWidth
                         ? ""
                         : Trim(sys.substr(ps::kNamePosition - 1, ps::kNameWidth));
  if (name.empty()) throw std::runtime_error("nobody is on line on node " + std::to_string(node));
  AppendFile(board, CallerLog(node), CallerLogOff(LogDate(), time, name, minutes));
  return name;
}

void Detail(const Board& board, int node, const std::string& text) {
  if (!board.Exists(CallerLog(node))) {
    throw std::runtime_error("no caller log of node " + std::to_string(node) + " on the board");
  }
  AppendFile(board, CallerLog(node), CallerLogDetails({text}));
}

void Rest(const Board& board, int node) {
  RequireNode(board, node);
  WritePcboardSysAtRest(board, NodeDir(node));
}

}  // namespace nodlog::board::sample
