// Draws a fixed screen through the host platform, for the terminal rendering test:
// a double-line box in bright white on blue with a title, blinking red text, and the
// control bytes 0x01-0x1F and 0x7F as glyphs.
//
//   render_demo             draws, then ends normally
//   render_demo PIDFILE KEYFILE
//                           draws, writes its process id to PIDFILE, then for 60 seconds
//                           appends the code of every key read to KEYFILE (the test ends it
//                           with a signal)
//   render_demo terminate   draws, then ends through std::terminate
#include <unistd.h>

#include <exception>
#include <fstream>
#include <string>

#include "platform/platform_posix.h"

int main(int argc, char** argv) {
  auto platform = nodlog::CreatePosixPlatform(1, argv);
  nodlog::ScreenBuffer& s = platform->Screen();
  s.SetColor(7, 0);
  s.Clear();
  s.SetColor(15, 1);
  s.Locate(2, 5);
  s.Print("\xC9\xCD\xCD\xCD Demo \xCD\xCD\xCD\xBB", false);
  s.Locate(3, 5);
  s.Print("\xBA", false);
  s.SetColor(20, 0);  // blinking red
  s.Print(" blink  ", false);
  s.SetColor(14, 1);
  s.Print("    ", false);
  s.SetColor(15, 1);
  s.Print("\xBA", false);
  s.Locate(4, 5);
  s.Print("\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", false);
  s.SetColor(10, 0);
  s.Locate(6, 1);
  std::string controls;
  for (int c = 1; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  controls.push_back('\x7F');
  s.Print(controls, false);
  s.SetColor(7, 0);
  s.Locate(8, 1);
  s.Print("END", false);
  s.Locate(10, 3);
  if (argc == 2 && std::string(argv[1]) == "terminate") {
    platform->Flush();
    std::terminate();
  }
  if (argc > 2) {
    platform->Flush();
    std::ofstream keys(argv[2]);
    std::ofstream(argv[1]) << getpid() << "\n";
    for (int i = 0; i < 1200; ++i) {
      platform->Sleep(0.05);
      while (auto key = platform->ReadKey()) keys << *key << " " << std::flush;
    }
  }
  platform->Finish();
  return 0;
}
