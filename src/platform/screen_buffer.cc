#include "platform/screen_buffer.h"

#include <algorithm>

namespace nodlog {

namespace {

// Every cell as Cell{}: a blank in light grey on black. A screen starts as a copy of it,
// one block copy rather than a store per cell.
constexpr std::array<Cell, size_t{ScreenBuffer::kRows}* ScreenBuffer::kCols> kBlankCells = [] {
  std::array<Cell, size_t{ScreenBuffer::kRows} * ScreenBuffer::kCols> cells;
  cells.fill(Cell{});
  return cells;
}();

}  // namespace

ScreenBuffer::ScreenBuffer() : cells_(kBlankCells) {}

uint8_t ScreenBuffer::MakeAttribute(int fg, int bg) {
  fg = ((fg % 32) + 32) % 32;
  bg = ((bg % 8) + 8) % 8;
  return static_cast<uint8_t>((fg & 0x0F) | (bg << 4) | (fg >= 16 ? 0x80 : 0));
}

void ScreenBuffer::SetColor(int fg, int bg) { attr_ = MakeAttribute(fg, bg); }

void ScreenBuffer::Clear() {
  cells_.fill(Cell{' ', attr_});
  row_ = 1;
  col_ = 1;
}

void ScreenBuffer::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void ScreenBuffer::NextLine() {
  col_ = 1;
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp(1, 1, kRows, kCols, attr_);
  }
}

void ScreenBuffer::Print(std::string_view text, bool line_end) {
  while (!text.empty()) {
    if (col_ > kCols) {
      NextLine();
    }
    // The part that fits on the cursor's row, in one run.
    const size_t run =
        std::min(text.size(), static_cast<size_t>(kCols) - static_cast<size_t>(col_) + 1);
    Cell* cell = Row(row_) + (col_ - 1);
    for (size_t i = 0; i < run; ++i) {
      cell[i] = Cell{static_cast<uint8_t>(text[i]), attr_};
    }
    col_ += static_cast<int>(run);
    text.remove_prefix(run);
  }
  if (line_end) {
    NextLine();
  }
}

void ScreenBuffer::ScrollUp(int top, int left, int bottom, int right, uint8_t fill_attr) {
  if (right < left) {
    return;
  }
  // Edges outside the screen act as the screen's own edge, as they do for At.
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  left = std::clamp(left, 1, kCols);
  right = std::clamp(right, 1, kCols);
  const auto width = static_cast<size_t>(right) - static_cast<size_t>(left) + 1;
  for (int r = top; r < bottom; ++r) {
    const Cell* below = Row(r + 1) + (left - 1);
    std::copy(below, below + width, Row(r) + (left - 1));
  }
  Cell* last = Row(bottom) + (left - 1);
  std::fill(last, last + width, Cell{' ', fill_attr});
}

std::string ScreenBuffer::RowText(int row) const {
  std::string s(kCols, ' ');
  const Cell* cells = Row(row);
  for (size_t c = 0; c < size_t{kCols}; ++c) {
    s[c] = static_cast<char>(cells[c].ch);
  }
  return s;
}

std::string ScreenBuffer::RowAttributes(int row) const {
  std::string s(kCols, ' ');
  const Cell* cells = Row(row);
  for (size_t c = 0; c < size_t{kCols}; ++c) {
    s[c] = static_cast<char>(cells[c].attr);
  }
  return s;
}

}  // namespace nodlog
