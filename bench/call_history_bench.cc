// kestrel callers on caller logs of 1 MB and 100 MB: the last 20 calls cost the same on both,
// since a log is read from its end only as far back as they need. Reading a whole log (what
// stats does without --since) grows with the log, for comparison, and costs less read as
// stats reads it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/pcboard_files.h"
#include "kestrel/commands/history_commands.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/caller_log_record.h"
#include "kestrel/reading/quiet_platform.h"

namespace nodlog {
namespace {

constexpr const char* kHome = "C:\\KESTREL\\";
constexpr const char* kNodeDir = "C:\\PCB\\NODE1";
constexpr const char* kLog = "C:\\PCB\\MAIN\\CALLER1";

// A one-node board in a temporary directory whose caller log holds calls up to `size` bytes.
class LogBoard {
 public:
  explicit LogBoard(int64_t size)
      : root_(std::filesystem::temp_directory_path() /
              ("nodlog-bench-callers-" + std::to_string(size))),
        board_(root_ / "c") {
    board_.WritePackage(kHome, board::StandardOptions("C:\\PCB\\BLT\\"), {kNodeDir});
    board::PcboardDat dat;
    dat.users_path = "C:\\PCB\\MAIN\\USERS";
    dat.caller_log_path = kLog;
    board::WritePcboardDat(board_, kNodeDir, dat);
    board_.WriteFile(dat.users_path, board::UsersFileBytes({{"SYSOP", "HOME", 110}}));
    std::string day;
    for (int hour = 0; hour < 24; ++hour) {
      const std::string time = (hour < 10 ? "0" : "") + std::to_string(hour) + ":05";
      day += board::CallerLogOn("03-06-94", time, "JOHN DOE", "14400", "SPRINGFIELD, IL",
                                {"Opened Conf: Main Board", "Read Messages: 12"}) +
             board::CallerLogOff("03-06-94", time, "JOHN DOE", 15);
    }
    const auto path = board_.Host(kLog);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << board::CallerLogRule();
    for (int64_t written = 64; written < size; written += static_cast<int64_t>(day.size())) {
      out << day;
    }
  }
  ~LogBoard() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::vector<std::string> Environment() const { return board_.Environment(kHome); }
  std::string WorkingDir() const { return root_.string(); }
  int64_t LogSize() const {
    return static_cast<int64_t>(std::filesystem::file_size(board_.Host(kLog)));
  }

 private:
  std::filesystem::path root_;
  board::Board board_;
};

// The whole command, as a sysop runs it: the board's logs found, the last 20 calls listed.
void BM_LastTwentyCallers(benchmark::State& state) {
  LogBoard board(state.range(0));
  kestrel::CallersOptions options;
  options.query.last = 20;
  for (auto _ : state) {
    std::ostringstream out, err;
    kestrel::Invocation inv{
        out, err, board.Environment(), 0, "kestrel callers", board.WorkingDir()};
    if (kestrel::RunCommand([&options](kestrel::Invocation& i) { kestrel::RunCallers(options, i); },
                            inv) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    benchmark::DoNotOptimize(out.str());
  }
  state.counters["log_MB"] = static_cast<double>(board.LogSize()) / 1e6;
}
BENCHMARK(BM_LastTwentyCallers)->Arg(1'000'000)->Arg(100'000'000)->Unit(benchmark::kMicrosecond);

// The bytes of the log that the last 20 calls take.
void BM_LastTwentyCallsRead(benchmark::State& state) {
  LogBoard board(state.range(0));
  kestrel::QuietPlatform platform(board.Environment(), board.WorkingDir());
  int64_t read = 0;
  for (auto _ : state) {
    auto log = platform.Open(kLog, FileMode::kBinary, FileAccess::kRead);
    int taken = 0;
    read = kestrel::ReadCallsNewestFirst(*log, 1, [&](const kestrel::Call&) {
             return ++taken < 20;
           }).bytes_read;
  }
  state.counters["bytes_read"] = static_cast<double>(read);
  state.counters["log_MB"] = static_cast<double>(board.LogSize()) / 1e6;
}
BENCHMARK(BM_LastTwentyCallsRead)->Arg(1'000'000)->Arg(100'000'000)->Unit(benchmark::kMicrosecond);

// Every call of the log, for comparison: linear in its size.
void BM_WholeLogRead(benchmark::State& state) {
  LogBoard board(state.range(0));
  kestrel::QuietPlatform platform(board.Environment(), board.WorkingDir());
  for (auto _ : state) {
    auto log = platform.Open(kLog, FileMode::kBinary, FileAccess::kRead);
    int64_t calls = 0;
    kestrel::ReadCallsNewestFirst(*log, 1, [&](const kestrel::Call&) { return ++calls, true; });
    benchmark::DoNotOptimize(calls);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * board.LogSize());
}
BENCHMARK(BM_WholeLogRead)->Arg(1'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

// The same log read as stats reads it: each log-on with its minutes, the records read at
// their fixed places.
void BM_WholeLogReadForStats(benchmark::State& state) {
  LogBoard board(state.range(0));
  kestrel::QuietPlatform platform(board.Environment(), board.WorkingDir());
  for (auto _ : state) {
    auto log = platform.Open(kLog, FileMode::kBinary, FileAccess::kRead);
    int64_t minutes = 0;
    kestrel::ReadLogOnsNewestFirst(
        *log,
        [&](const kestrel::CallerLogLine&, int m, kestrel::Call::End, const CallActivity&) {
          return minutes += m, true;
        },
        kestrel::ReadCallerLogRecord);
    benchmark::DoNotOptimize(minutes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * board.LogSize());
}
BENCHMARK(BM_WholeLogReadForStats)->Arg(1'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nodlog
