#ifndef NODLOG_TESTS_COUNTING_CHANNEL_H_
#define NODLOG_TESTS_COUNTING_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace nodlog::testing {

// A log in memory behind the platform's channel, counting the bytes read from it.
class CountingChannel : public FileChannel {
 public:
  explicit CountingChannel(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Length() override { return static_cast<int64_t>(bytes_.size()); }
  std::string Get(int64_t position, size_t n) override {
    const auto from = static_cast<size_t>(position - 1);
    std::string got = from < bytes_.size() ? bytes_.substr(from, n) : "";
    read += got.size();
    return got;
  }
  void Put(int64_t, std::string_view) override {}
  bool AtEnd() override { return true; }
  std::string ReadLine() override { return ""; }
  void Write(std::string_view) override {}
  void Guard() override {}
  void Unguard() override {}

  size_t read = 0;
  std::string bytes_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_COUNTING_CHANNEL_H_
