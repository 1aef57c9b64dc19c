#include "board/board.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "messages/message_text.h"
#include "records/node_config_record.h"
#include "records/package_names.h"

namespace nodlog::board {

Board::Board(std::filesystem::path drive_c) : drive_c_(std::move(drive_c)) {
  std::filesystem::create_directories(drive_c_);
}

std::filesystem::path Board::Host(std::string_view dos_path) const {
  if (dos_path.size() >= 2 && dos_path[1] == ':') dos_path.remove_prefix(2);
  std::filesystem::path p = drive_c_;
  std::string part;
  for (char c : dos_path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) p /= part;
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) p /= part;
  return p;
}

void Board::WriteFile(std::string_view dos_path, std::string_view bytes) const {
  auto p = Host(dos_path);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

std::string Board::ReadFile(std::string_view dos_path) const {
  std::ifstream in(Host(dos_path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Board::Exists(std::string_view dos_path) const {
  return std::filesystem::exists(Host(dos_path));
}

void Board::WriteOptions(std::string_view home, const OptionsRecord& options) const {
  WriteFile(std::string(home) + package_file::kOptions, options.Serialize());
}

void Board::WriteNodeConfig(std::string_view home,
                            const std::vector<std::string>& pcboard_dirs) const {
  std::string bytes;
  for (const auto& dir : pcboard_dirs) {
    NodeConfigRecord r;
    r.PcboardDir = dir;
    bytes += r.Serialize();
  }
  WriteFile(std::string(home) + package_file::kNodeConfig, bytes);
}

void Board::WriteMessages(std::string_view home, const std::map<int, std::string>& messages) const {
  WriteFile(std::string(home) + package_file::kMessages, BuildMessageFile(messages));
}

void Board::WriteProgramMarker(std::string_view home) const {
  WriteFile(std::string(home) + package_file::kProgram, "nodlog package marker\r\n");
}

void Board::WritePackage(std::string_view home, const OptionsRecord& options,
                         const std::vector<std::string>& pcboard_dirs) const {
  WriteOptions(home, options);
  WriteNodeConfig(home, pcboard_dirs);
  WriteMessages(home, DefaultMessages());
  WriteProgramMarker(home);
}

std::vector<std::string> Board::Environment(std::string_view kestrel) const {
  std::vector<std::string> env{"KESTREL_DRIVE_C=" + drive_c_.string()};
  if (!kestrel.empty()) env.push_back("KESTREL=" + std::string(kestrel));
  return env;
}

OptionsRecord StandardOptions(std::string_view bulletin_dir, int16_t max_lines) {
  OptionsRecord o;
  o.Version = std::string(OptionsRecord::kCurrentVersion);
  o.BeepFrequency = 440;
  o.BulletinMaxLines = max_lines;
  o.BulletinDir = std::string(bulletin_dir);
  o.OptionFlags1 = 0x40;
  return o;
}

}  // namespace nodlog::board
