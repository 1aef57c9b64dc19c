#include "fuzz_board.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace nodlog::fuzz {

FuzzPlatform::FuzzPlatform(const std::filesystem::path& root, Outside outside)
    : root_(NormalizeHostPath(std::filesystem::absolute(root).string())), outside_(outside) {}

bool FuzzPlatform::Inside(const std::string& path) {
  if (!map_ || map_environment_ != environment || map_working_dir_ != working_dir) {
    map_.emplace(environment, working_dir);
    map_environment_ = environment;
    map_working_dir_ = working_dir;
  }
  HostNames::Resolution r = map_->Resolve(path);
  if (r.failure != 0) return true;  // the real call reports it
  const std::string host = NormalizeHostPath(r.host_path);
  if (host == root_ || host.rfind(root_ + "/", 0) == 0) return true;
  if (outside_ == Outside::kAbort) {
    Require(false, "\"" + path + "\" reaches the host file " + host + " outside the drives");
  }
  return false;
}

std::unique_ptr<FileChannel> FuzzPlatform::Open(const std::string& path, FileMode mode,
                                                FileAccess access) {
  if (!Inside(path)) throw Failure{76};
  return FakePlatform::Open(path, mode, access);
}

bool FuzzPlatform::CanOpenForReading(const std::string& path) {
  return Inside(path) && FakePlatform::CanOpenForReading(path);
}

void FuzzPlatform::Remove(const std::string& path) {
  if (!Inside(path)) throw Failure{76};
  FakePlatform::Remove(path);
}

FuzzBoard::FuzzBoard(int nodes, int16_t max_lines) : who(nodes, max_lines) {
  for (int node = 1; node <= nodes; ++node) who.LogOn(node, static_cast<uint16_t>(node + 1));
}

int FuzzBoard::Run(const std::string& tail) const {
  FuzzPlatform platform(who.root, Outside::kAbort);
  return who.Run(platform, tail);
}

void FuzzBoard::Write(std::string_view dos_path, std::string_view bytes) const {
  who.board.WriteFile(dos_path, bytes);
}

std::string FuzzBoard::Read(std::string_view dos_path) const {
  return who.board.Exists(dos_path) ? who.board.ReadFile(dos_path) : std::string();
}

void RunWithFile(std::string_view dos_path, std::string_view bytes,
                 std::initializer_list<const char*> tails) {
  FuzzBoard board;
  board.Write(dos_path, bytes);
  for (const char* tail : tails) board.Run(tail);
}

void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace nodlog::fuzz
