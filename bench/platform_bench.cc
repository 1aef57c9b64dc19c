// Costs of the host layer that every run pays: showing a changed screen on the terminal and
// mapping a DOS path onto the host's directories.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_names.h"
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
  HostNames map({"KESTREL_DRIVE_C=" + tree.root()}, tree.root() + "/Pcb/Node3");
  for (auto _ : state) benchmark::DoNotOptimize(map.Resolve(dos_path));
}
BENCHMARK_CAPTURE(BM_MapPath, exact_case, "C:\\Pcb\\Node3\\PcBoard.Sys");
BENCHMARK_CAPTURE(BM_MapPath, other_case, "C:\\PCB\\NODE3\\PCBOARD.SYS");
BENCHMARK_CAPTURE(BM_MapPath, new_file, "C:\\PCB\\NODE3\\NEWFILE.TXT");
BENCHMARK_CAPTURE(BM_MapPath, relative, "pcboard.sys");

}  // namespace
}  // namespace nodlog
