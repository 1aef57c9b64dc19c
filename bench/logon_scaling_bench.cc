// Whole runs of the program, in-process on the host platform, on boards in temporary
// directories: how a log-on and a log-off scale with what lies on the board. Each run is
// what `nodlog N:ON` / `nodlog N:OFF` does from the platform's creation to its end; the
// bulletin is cut back to its starting length between runs (outside the timing), so every
// run sees the same board.
//
// A run of the program on a terminal would draw on it and wait for keys: standard input and
// output are /dev/null while a benchmark runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/pcboard_files.h"
#include "frame/main_sequence.h"
#include "platform/ascii_case.h"
#include "platform/platform_posix.h"
#include "wholog/who_called_run.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHome = "C:\\KESTREL\\";
constexpr const char* kBulletinDir = "C:\\PCB\\BLT\\";
constexpr const char* kUsersPath = "C:\\PCB\\MAIN\\USERS";
constexpr const char* kCallerLogPath = "C:\\PCB\\MAIN\\CALLER";
constexpr const char* kNodeDir = "C:\\PCB\\NODE1";
constexpr int16_t kMostLines = 32767;  // the largest line limit the options can hold

// How the names on disk are spelt: as the board builder writes them (mixed), or every
// name in upper case (a board copied from DOS), or in lower case.
enum class NameCase { kAsWritten, kUpper, kLower };

struct BoardShape {
  int nodes = 3;                // records of Kestrel.cfg, all with C:\PCB\NODE1
  int node_dirs = 3;            // C:\PCB\NODE1 and the empty directories beside it
  int bulletin_lines = 0;       // caller lines in the bulletin before the runs
  int64_t caller_log_size = 0;  // bytes of earlier calls in the caller log
  NameCase names = NameCase::kAsWritten;
};

// Renames everything under `root` to `names`, deepest first.
void Respell(const fs::path& root, NameCase names) {
  if (names == NameCase::kAsWritten) return;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return a.native().size() > b.native().size();
  });
  for (const fs::path& path : paths) {
    std::string name = path.filename().string();
    for (char& c : name) c = names == NameCase::kUpper ? AsciiUpper(c) : AsciiLower(c);
    if (name != path.filename().string()) fs::rename(path, path.parent_path() / name);
  }
}

// A board in a fresh temporary directory, removed with the object. The caller of USERS
// record 2 is on line on the node `node` (the last of the board's nodes).
class BenchBoard {
 public:
  explicit BenchBoard(const BoardShape& shape) : node_(shape.nodes) {
    std::string pattern = (fs::temp_directory_path() / "nodlog-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    board::Board b(root_ / "c");
    b.WritePackage(kHome, board::StandardOptions(kBulletinDir, kMostLines),
                   std::vector<std::string>(static_cast<size_t>(shape.nodes), kNodeDir));
    fs::create_directories(b.Host(kBulletinDir));
    for (int dir = 2; dir <= shape.node_dirs; ++dir) {
      fs::create_directories(b.Host("C:\\PCB\\NODE" + std::to_string(dir)));
    }
    b.WriteFile(kUsersPath, board::UsersFileBytes({{"SAM SYSOP", "HOME BASE", 110},
                                                   {"JOHN DOE", "SPRINGFIELD, IL", 20}}));
    board::PcboardDat dat;
    dat.users_path = kUsersPath;
    dat.caller_log_path = kCallerLogPath;
    dat.caller_log_suffix = "1";
    board::WritePcboardDat(b, kNodeDir, dat);
    board::WritePcboardSys(b, kNodeDir, {"14:35", "14400", "JOHN DOE", 2});
    WriteCallerLog(b, shape.caller_log_size);
    if (shape.bulletin_lines > 0) {
      // The bulletin's header comes from a first log-on; the caller lines follow it.
      Run("ON");
      std::string lines;
      const std::string line(100, 'x');
      for (int i = 0; i < shape.bulletin_lines; ++i) lines += line + "\r\n";
      board::AppendFile(b, BulletinDosPath(), lines);
    }
    Respell(root_ / "c", shape.names);
  }
  ~BenchBoard() { fs::remove_all(root_); }

  // Runs the program once; its exit status.
  int Run(const std::string& action) {
    setenv("KESTREL_DRIVE_C", (root_ / "c").c_str(), 1);
    setenv("KESTREL", "C:\\KESTREL", 1);
    fs::current_path(root_ / "c");
    std::string arg0 = "nodlog";
    std::string arg1 = std::to_string(node_) + ":" + action;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    auto platform = CreatePosixPlatform(2, argv);
    return RunProgram(*platform, {WhoCalledRun, SyntaxScreen});
  }

  // The host path of a file on the board, whatever its spelling on disk.
  fs::path Find(const std::string& name) const {
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "c")) {
      if (EqualsIgnoringAsciiCase(entry.path().filename().string(), name)) return entry.path();
    }
    return {};
  }
  fs::path Bulletin() const { return Find(BulletinName()); }

 private:
  std::string BulletinName() const { return "Who" + std::to_string(node_) + ".BLT"; }
  std::string BulletinDosPath() const { return kBulletinDir + BulletinName(); }

  // Earlier calls up to `size` bytes, then the caller's own log-on and log-off: what a
  // log-off finds.
  static void WriteCallerLog(const board::Board& b, int64_t size) {
    const std::string path = std::string(kCallerLogPath) + "1";
    const std::string call =
        board::CallerLogOn("12-22-26", "09:10", "SAM SYSOP", "28800", "HOME BASE") +
        board::CallerLogOff("12-22-26", "09:40", "SAM SYSOP", 30);
    std::string log = board::CallerLogRule();
    while (static_cast<int64_t>(log.size()) < size) log += call;
    log += board::CallerLogOn("12-23-26", "14:35", "JOHN DOE", "14400", "SPRINGFIELD, IL") +
           board::CallerLogOff("12-23-26", "14:50", "JOHN DOE", 15);
    b.WriteFile(path, log);
  }

  fs::path root_;
  int node_;
};

// Standard input and output on /dev/null for the object's life.
class QuietStdio {
 public:
  QuietStdio() : in_(dup(0)), out_(dup(1)) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdio() {
    dup2(in_, 0);
    dup2(out_, 1);
    close(in_);
    close(out_);
  }
  QuietStdio(const QuietStdio&) = delete;
  QuietStdio& operator=(const QuietStdio&) = delete;

 private:
  int in_;
  int out_;
};

// Times runs of `action` on a board of `shape`, after one untimed run that makes Who.dat
// and the bulletin; with `fresh_who_file`, Who.dat is removed before each run, so that
// every run creates it.
void TimeRuns(benchmark::State& state, const BoardShape& shape, const std::string& action,
              bool fresh_who_file = false) {
  const fs::path cwd = fs::current_path();
  {
    QuietStdio quiet;
    BenchBoard board(shape);
    if (board.Run("ON") != 0) {
      state.SkipWithError("the first log-on failed");
      return;
    }
    const fs::path bulletin = board.Bulletin();
    const auto length = static_cast<off_t>(fs::file_size(bulletin));
    const fs::path who = board.Find("Who.dat");
    for (auto _ : state) {
      if (board.Run(action) != 0) {
        state.SkipWithError("a run failed");
        break;
      }
      state.PauseTiming();
      if (truncate(bulletin.c_str(), length) != 0) state.SkipWithError("bulletin not cut back");
      if (fresh_who_file) fs::remove(who);
      state.ResumeTiming();
    }
  }
  fs::current_path(cwd);
}

NameCase CaseOf(int64_t arg) { return static_cast<NameCase>(arg); }

void CaseArgs(benchmark::internal::Benchmark* b, const std::vector<int64_t>& values) {
  for (int64_t names : {0, 1, 2}) {
    for (int64_t value : values) b->Args({value, names});
  }
}

// The entries of C:\PCB: the node's directory and the others beside it. The second
// argument is how names are spelt on disk (0 as written, 1 upper case, 2 lower case).
void BM_LogOnBesideNodeDirs(benchmark::State& state) {
  BoardShape shape;
  shape.node_dirs = static_cast<int>(state.range(0));
  shape.names = CaseOf(state.range(1));
  TimeRuns(state, shape, "ON");
}
BENCHMARK(BM_LogOnBesideNodeDirs)->Apply([](auto* b) {
                                   CaseArgs(b, {3, 256, 4096});
                                 }) -> Unit(benchmark::kMillisecond);

// Caller lines in the bulletin, up to the largest line limit; the only part of a log-on
// that may grow with them is the line count.
void BM_LogOnBulletinLines(benchmark::State& state) {
  BoardShape shape;
  shape.bulletin_lines = static_cast<int>(state.range(0));
  TimeRuns(state, shape, "ON");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 102);
}
BENCHMARK(BM_LogOnBulletinLines)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(kMostLines - 100)
    ->Unit(benchmark::kMillisecond);

// Records of Kestrel.cfg and Who.dat; the run is on the last node.
void BM_LogOnNodes(benchmark::State& state) {
  BoardShape shape;
  shape.nodes = static_cast<int>(state.range(0));
  TimeRuns(state, shape, "ON");
}
BENCHMARK(BM_LogOnNodes)->Arg(8)->Arg(256)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);

// The first log-on on a board without Who.dat writes a record for every node.
void BM_FirstLogOnNodes(benchmark::State& state) {
  BoardShape shape;
  shape.nodes = static_cast<int>(state.range(0));
  TimeRuns(state, shape, "ON", true);
}
BENCHMARK(BM_FirstLogOnNodes)
    ->Arg(8)
    ->Arg(256)
    ->Arg(4096)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);

// Bytes of earlier calls in the caller log, which a log-off reads from its end.
void BM_LogOffCallerLogSize(benchmark::State& state) {
  BoardShape shape;
  shape.caller_log_size = state.range(0);
  TimeRuns(state, shape, "OFF");
}
BENCHMARK(BM_LogOffCallerLogSize)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(100 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nodlog
