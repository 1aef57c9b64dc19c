#include "platform/screen_buffer.h"

#include <algorithm>

namespace nodlog {

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{}); }

uint8_t ScreenBuffer::MakeAttribute(int fg, int bg) {
  fg = ((fg % 32) + 32) % 32;
  bg = ((bg % 8) + 8) % 8;
  return static_cast<uint8_t>((fg & 0x0F) | (bg << 4) | (fg >= 16 ? 0x80 : 0));
}

Cell& ScreenBuffer::At(int row, int col) {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  return cells_[static_cast<size_t>(row - 1) * kCols + static_cast<size_t>(col - 1)];
}

const Cell& ScreenBuffer::At(int row, int col) const {
  return const_cast<ScreenBuffer*>(this)->At(row, col);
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
  for (char c : text) {
    if (col_ > kCols) {
      NextLine();
    }
    At(row_, col_) = Cell{static_cast<uint8_t>(c), attr_};
    ++col_;
  }
  if (line_end) {
    NextLine();
  }
}

void ScreenBuffer::ScrollUp(int top, int left, int bottom, int right, uint8_t fill_attr) {
  for (int r = top; r < bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      At(r, c) = At(r + 1, c);
    }
  }
  for (int c = left; c <= right; ++c) {
    At(bottom, c) = Cell{' ', fill_attr};
  }
}

std::string ScreenBuffer::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kCols; ++c) {
    s.push_back(static_cast<char>(At(row, c).ch));
  }
  return s;
}

std::string ScreenBuffer::RowAttributes(int row) const {
  std::string s;
  for (int c = 1; c <= kCols; ++c) {
    s.push_back(static_cast<char>(At(row, c).attr));
  }
  return s;
}

}  // namespace nodlog
