#include "frame/error_box.h"

#include <string>

#include "frame/error_trap.h"
#include "platform/box_chars.h"

namespace nodlog {
namespace {

using box::kBottomLeft;
using box::kBottomRight;
using box::kHorizontal;
using box::kTopLeft;
using box::kTopRight;
using box::kVertical;

constexpr int kTop = 10;
constexpr int kLeft = 10;
constexpr int kInnerWidth = 58;
constexpr int kInnerRows = 6;

}  // namespace

void ErrorBox(Program& prog) {
  ProcedureScope scope(prog, Procedure::kErrorBox);
  ScreenBuffer& screen = prog.screen();
  screen.SetColor(4, 7);

  const std::string top = kTopLeft + std::string(24, kHorizontal) + " Error! " +
                          std::string(26, kHorizontal) + kTopRight;
  const std::string middle = kVertical + std::string(kInnerWidth, ' ') + kVertical;
  const std::string bottom = kBottomLeft + std::string(kInnerWidth, kHorizontal) + kBottomRight;

  screen.Locate(kTop, kLeft);
  screen.Print(top, false);
  for (int row = kTop + 1; row <= kTop + kInnerRows; ++row) {
    screen.Locate(row, kLeft);
    screen.Print(middle, false);
  }
  screen.Locate(kTop + kInnerRows + 1, kLeft);
  screen.Print(bottom, false);
}

}  // namespace nodlog
