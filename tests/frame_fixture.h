#ifndef NODLOG_TESTS_FRAME_FIXTURE_H_
#define NODLOG_TESTS_FRAME_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "fake_platform.h"
#include "frame/program.h"
#include "platform/failure.h"
#include "platform_temp_tree.h"
#include "screen_compare.h"

namespace nodlog::testing {

// A fake platform that also keeps the screen as it was at every mouse reading: the continue
// prompt reads the mouse once before it shows anything and once after every 2-tick wait.
class PromptWatchingPlatform : public FakePlatform {
 public:
  struct Reading {
    double tick;
    ScreenBuffer screen;
  };
  std::vector<Reading> readings;

  MouseState ReadMouse() override {
    readings.push_back({now, screen});
    return FakePlatform::ReadMouse();
  }
};

// A board in a fresh temporary directory (drive C:), with the package in C:\KESTREL\ and a
// fake platform whose environment runs the program on it.
class BoardTest : public ::testing::Test {
 protected:
  static constexpr const char* kHome = "C:\\KESTREL\\";

  BoardTest() : dir_(MakeTempDir()), board_(dir_ / "c") {
    platform_.environment = board_.Environment("C:\\KESTREL");
    // The current drive is the board's, so a log in its root stays in the temporary tree.
    platform_.working_dir = board_.DriveC().string();
  }
  ~BoardTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Kestrel.opt (sound on, 440 Hz), Kestrel.cfg with `nodes` records for C:\PCB\NODEn,
  // the default Kestrel.dat and the program marker.
  void WriteStandardPackage(int nodes = 3) {
    std::vector<std::string> dirs;
    for (int n = 1; n <= nodes; ++n) dirs.push_back("C:\\PCB\\NODE" + std::to_string(n));
    board_.WritePackage(kHome, board::StandardOptions("C:\\PCB\\BLT\\"), dirs);
  }

  Program& prog() {
    if (!prog_) prog_ = std::make_unique<Program>(platform_);
    return *prog_;
  }

  // Runs `f`, which must end the program; returns the status it ended with.
  static int EndStatus(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  std::filesystem::path dir_;
  board::Board board_;
  PromptWatchingPlatform platform_;
  std::unique_ptr<Program> prog_;
};

// An expected screen written out: 25 rows of 80 characters, and 25 rows of 80 attribute
// letters translated through `legend`.
struct ExpectedScreen {
  std::vector<std::string> text;
  std::vector<std::string> attrs;
};

// Compares every cell (as ExpectScreen of screen_compare.h), the attribute letters of
// `expected` translated through `legend`.
inline void ExpectScreen(const ScreenBuffer& actual, const ExpectedScreen& expected,
                         const std::function<uint8_t(char)>& legend) {
  ScreenImage image{expected.text, {}};
  for (const std::string& letters : expected.attrs) {
    std::string& attrs = image.attrs.emplace_back();
    for (char c : letters) attrs.push_back(static_cast<char>(legend(c)));
  }
  ExpectScreen(actual, image);
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_FRAME_FIXTURE_H_
