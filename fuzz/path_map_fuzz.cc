// The DOS path mapping and the home-directory search, from the sysop's environment.
// Input lines: "CWD=dir" (the working directory), "KESTREL_DRIVE_X=dir" (a drive), other
// "NAME=value" strings as they stand (KESTREL, PATH), and DOS paths. Host directories are
// taken inside the board's own directory, so the fuzzer never reaches the host's files.
#include <string>
#include <vector>

#include "frame/main_sequence.h"
#include "fuzz_board.h"
#include "platform/host_names.h"
#include "wholog/who_called_run.h"

namespace {

// `dir` under `root`, with every ".." dropped.
std::string Inside(const std::string& root, std::string_view dir) {
  std::string out = root;
  size_t start = 0;
  while (start <= dir.size()) {
    size_t end = dir.find('/', start);
    if (end == std::string_view::npos) end = dir.size();
    std::string_view name = dir.substr(start, end - start);
    if (!name.empty() && name != "..") {
      out += '/';
      out += name;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board;
  const std::string root = board.who.root.string();
  const std::string drive_c = board.who.board.DriveC().string();
  std::string cwd = drive_c;
  std::vector<std::string> environment;
  std::vector<std::string> paths;
  const std::string_view text = nodlog::fuzz::AsText(data, size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    if (line.rfind("CWD=", 0) == 0) {
      cwd = Inside(root, line.substr(4));
    } else if (line.rfind("KESTREL_DRIVE_", 0) == 0 && eq != std::string_view::npos) {
      environment.push_back(std::string(line.substr(0, eq + 1)) +
                            Inside(root, line.substr(eq + 1)));
    } else if (eq != std::string_view::npos && eq > 0) {
      environment.emplace_back(line);
    } else {
      paths.emplace_back(line);
    }
  }
  environment.push_back("KESTREL_DRIVE_C=" + drive_c);

  nodlog::HostNames map(environment, cwd);
  for (const std::string& path : paths) {
    const nodlog::HostNames::Resolution r = map.Resolve(path);
    nodlog::fuzz::Require(r.failure != 0 || r.host_path.rfind('/', 0) == 0,
                          "\"" + path + "\" maps to a host path that is not absolute");
  }

  nodlog::fuzz::FuzzPlatform platform(root, nodlog::fuzz::Outside::kMissing);
  platform.environment = environment;
  platform.working_dir = cwd;
  platform.command_tail = "1:ON";
  nodlog::RunProgram(platform, {nodlog::WhoCalledRun, nodlog::SyntaxScreen});
  return 0;
}
