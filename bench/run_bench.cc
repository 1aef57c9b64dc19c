// Counting the lines of a bulletin, which every run does before it appends: linear in the
// file's size, in memory and through the host's file channel in the pieces the run reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform_posix.h"
#include "records/bulletin_format.h"

namespace nodlog {
namespace {

// A bulletin of `size` bytes: caller lines of 100 bytes with CR LF.
std::string BulletinBytes(size_t size) {
  const std::string line =
      "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20 "
      "@POS:79@@X01\xB3@CLREOL@\r\n";
  std::string bytes;
  bytes.reserve(size + line.size());
  while (bytes.size() < size) bytes += line;
  bytes.resize(size);
  return bytes;
}

void BM_CountLinesInMemory(benchmark::State& state) {
  const std::string bytes = BulletinBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    LineCounter counter;
    counter.Add(bytes);
    benchmark::DoNotOptimize(counter.Lines());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CountLinesInMemory)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_CountLinesOfAFile(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "nodlog-bench-lines";
  std::filesystem::create_directories(dir);
  const auto path = dir / "Who1.BLT";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << BulletinBytes(static_cast<size_t>(state.range(0)));
  }
  char arg0[] = "bench";
  char* argv[] = {arg0, nullptr};
  auto platform = CreatePosixPlatform(1, argv);
  constexpr int64_t kChunk = int64_t{64} * 1024;
  for (auto _ : state) {
    auto file = platform->Open(path.string(), FileMode::kBinary, FileAccess::kRead);
    const int64_t length = file->Length();
    LineCounter counter;
    for (int64_t position = 1; position <= length; position += kChunk) {
      counter.Add(
          file->Get(position, static_cast<size_t>(std::min(kChunk, length - position + 1))));
    }
    benchmark::DoNotOptimize(counter.Lines());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  platform->Finish();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CountLinesOfAFile)->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
}  // namespace nodlog
