// Costs of the host layer that every run pays: showing a changed screen on the terminal,
// mapping a DOS path onto the host's directories, and the file work of a log-on against the
// size of the directories on its paths.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/path_map.h"
#include "platform/posix_files.h"
#include "platform/screen_buffer.h"
#include "platform/screen_renderer.h"

namespace nodlog {
namespace {

// Two screens that differ in every cell, in glyph and attribute (a window's box and
// shadow over a text background, as the program draws them).
ScreenBuffer Pattern(int shift) {
  ScreenBuffer s;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    for (int col = 1; col <= ScreenBuffer::kCols; ++col) {
      int n = row * 7 + col + shift;
      s.At(row, col) = Cell{static_cast<uint8_t>(0xB0 + n % 0x30),
                            static_cast<uint8_t>((row + shift) % 8 * 16 + (col / 10 + shift) % 16)};
    }
  }
  return s;
}

void BM_RenderFullChangedScreen(benchmark::State& state) {
  ScreenBuffer a = Pattern(0);
  ScreenBuffer b = Pattern(1);
  ScreenRenderer renderer;
  renderer.Render(a);
  int fd = open("/dev/null", O_WRONLY);
  size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    std::string out = renderer.Render(flip ? a : b);
    flip = !flip;
    bytes += out.size();
    (void)!write(fd, out.data(), out.size());
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["bytes_per_screen"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderFullChangedScreen);

void BM_RenderOneChangedCell(benchmark::State& state) {
  ScreenBuffer s = Pattern(0);
  ScreenRenderer renderer;
  renderer.Render(s);
  uint8_t ch = 'a';
  for (auto _ : state) {
    s.At(12, 40).ch = ch++;
    benchmark::DoNotOptimize(renderer.Render(s));
  }
}
BENCHMARK(BM_RenderOneChangedCell);

// A board tree like a sysop's: C:\PCB\NODE1..NODE8 with their files, names on disk in
// mixed case, looked up in upper case (the case-blind scan of each directory).
class BoardTree {
 public:
  BoardTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nodlog-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (int node = 1; node <= 8; ++node) {
      std::string dir = root_ + "/Pcb/Node" + std::to_string(node);
      std::filesystem::create_directories(dir);
      for (const char* f : {"PcBoard.Sys", "Users", "Caller", "Who.dat", "Who1.blt"}) {
        std::ofstream(dir + "/" + f) << "x";
      }
    }
    std::filesystem::create_directories(root_ + "/Kestrel");
    std::ofstream(root_ + "/Kestrel/Kestrel.opt") << "x";
  }
  ~BoardTree() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

void BM_MapPath(benchmark::State& state, const char* dos_path) {
  BoardTree tree;
  PathMap map({"KESTREL_DRIVE_C=" + tree.root()}, tree.root() + "/Pcb/Node3");
  for (auto _ : state) benchmark::DoNotOptimize(map.Resolve(dos_path));
}
BENCHMARK_CAPTURE(BM_MapPath, exact_case, "C:\\Pcb\\Node3\\PcBoard.Sys");
BENCHMARK_CAPTURE(BM_MapPath, other_case, "C:\\PCB\\NODE3\\PCBOARD.SYS");
BENCHMARK_CAPTURE(BM_MapPath, new_file, "C:\\PCB\\NODE3\\NEWFILE.TXT");
BENCHMARK_CAPTURE(BM_MapPath, relative, "pcboard.sys");

// The files of one log-on, as a run asks for them, on a board whose C:\PCB holds `nodes`
// node directories beside MAIN and BLT. `on_disk_upper`: every name on disk in upper case,
// as the program asks for the PCBoard ones; otherwise every name on disk in lower case, so
// that each is matched case-blind and C:\PCB must be listed. Each iteration is one run: a
// fresh PosixFiles, the package files' FileExists and opens, PCBOARD.DAT, PCBOARD.SYS,
// USERS, and the bulletin three times.
class NodeDirsBoard {
 public:
  NodeDirsBoard(int nodes, bool on_disk_upper) {
    std::string pattern = (std::filesystem::temp_directory_path() / "nodlog-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    auto name = [&](std::string n) {
      for (char& c : n) c = static_cast<char>(on_disk_upper ? std::toupper(c) : std::tolower(c));
      return n;
    };
    auto write = [&](const std::string& dir, const std::string& file) {
      std::filesystem::create_directories(root_ + "/" + dir);
      std::ofstream(root_ + "/" + dir + "/" + file) << std::string(128, 'x');
    };
    for (int n = 1; n <= nodes; ++n) {
      write(name("PCB/NODE" + std::to_string(n)), name("PCBOARD.DAT"));
      write(name("PCB/NODE" + std::to_string(n)), name("PCBOARD.SYS"));
    }
    write(name("PCB/MAIN"), name("USERS"));
    write(name("PCB/BLT"), name("Who1.BLT"));
    for (const char* f : {"Kestrel.opt", "Kestrel.cfg", "Kestrel.dat", "Who.dat"}) {
      write(name("KESTREL"), name(f));
    }
  }
  ~NodeDirsBoard() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

void BM_LogOnFilesAmongNodeDirectories(benchmark::State& state) {
  const bool upper = state.range(1) != 0;
  NodeDirsBoard board(static_cast<int>(state.range(0)), upper);
  const std::vector<std::string> env = {"KESTREL_DRIVE_C=" + board.root()};
  const std::vector<std::string> exists = {
      "C:\\KESTREL\\Kestrel.opt", "C:\\KESTREL\\Kestrel.opt",    "C:\\KESTREL\\Kestrel.dat",
      "C:\\KESTREL\\Kestrel.opt", "C:\\PCB\\NODE1\\pcboard.dat", "C:\\PCB\\NODE1\\pcboard.sys",
      "C:\\PCB\\MAIN\\USERS"};
  const std::vector<std::string> opened = {
      "C:\\KESTREL\\Kestrel.opt", "C:\\KESTREL\\Kestrel.cfg",    "C:\\KESTREL\\Kestrel.dat",
      "C:\\KESTREL\\Who.dat",     "C:\\PCB\\NODE1\\pcboard.sys", "C:\\PCB\\MAIN\\USERS",
      "C:\\PCB\\BLT\\Who1.BLT",   "C:\\PCB\\BLT\\Who1.BLT",      "C:\\PCB\\BLT\\Who1.BLT"};
  for (auto _ : state) {
    PosixFiles files(PathMap(env, board.root()));
    for (const std::string& p : exists) benchmark::DoNotOptimize(files.CanOpenForReading(p));
    for (const std::string& p : opened) {
      benchmark::DoNotOptimize(files.Open(p, FileMode::kBinary, FileAccess::kRead)->Length());
    }
    files.Open("C:\\PCB\\NODE1\\pcboard.dat", FileMode::kInput, FileAccess::kRead)->ReadLine();
  }
}
BENCHMARK(BM_LogOnFilesAmongNodeDirectories)
    ->ArgNames({"node_dirs", "upper_on_disk"})
    ->ArgsProduct({{3, 256, 4096}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nodlog
