// make_board DIR: writes the sample board into DIR. DIR/c stands for drive C: (run the
// program with KESTREL_DRIVE_C=DIR/c); the package lives in C:\KESTREL\ (KESTREL=C:\KESTREL).
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "board/board.h"

namespace {

constexpr const char* kHome = "C:\\KESTREL\\";
constexpr const char* kBulletinDir = "C:\\PCB\\BLT\\";

void MakeSampleBoard(const std::filesystem::path& dir) {
  nodlog::board::Board board(dir / "c");
  const std::vector<std::string> nodes{"C:\\PCB\\NODE1", "C:\\PCB\\NODE2", "C:\\PCB\\NODE3"};
  board.WritePackage(kHome, nodlog::board::StandardOptions(kBulletinDir), nodes);
  std::filesystem::create_directories(board.Host(kBulletinDir));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_board DIR\n";
    return 2;
  }
  try {
    MakeSampleBoard(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_board: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample board written: drive C: is " << argv[1] << "/c, the package is in " << kHome
            << "\n";
  return 0;
}
