#include "textwin/text_windows.h"

#include <algorithm>
#include <cmath>

#include "platform/box_chars.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// The screen's glyph byte of a box character.
constexpr uint8_t Glyph(char box_char) { return static_cast<uint8_t>(box_char); }
constexpr uint8_t kTopLeft = Glyph(box::kTopLeft);
constexpr uint8_t kTopRight = Glyph(box::kTopRight);
constexpr uint8_t kBottomLeft = Glyph(box::kBottomLeft);
constexpr uint8_t kBottomRight = Glyph(box::kBottomRight);
constexpr uint8_t kHorizontal = Glyph(box::kHorizontal);
constexpr uint8_t kVertical = Glyph(box::kVertical);
constexpr uint8_t kTeeRight = Glyph(box::kTeeRight);
constexpr uint8_t kTeeLeft = Glyph(box::kTeeLeft);

constexpr uint8_t kShadowAttribute = 0x08;
constexpr size_t kMaxTitle = 15;

bool ValidHandle(int handle) { return handle >= 1 && handle <= 10; }

uint8_t BorderAttribute(const WindowSpec& layout) {
  return ScreenBuffer::MakeAttribute(layout.border_fg, layout.border_bg);
}

}  // namespace

TextWindows::TextWindows(Platform& platform) : platform_(platform) {}

void TextWindows::ResetWindowTables() {
  open_.fill(false);
  windows_.fill(Window{});
  stack_.clear();
}

TextWindows::Window* TextWindows::CurrentWindow() {
  return stack_.empty() ? nullptr : &windows_[static_cast<size_t>(stack_.back())];
}

int TextWindows::Current() const { return stack_.empty() ? 0 : stack_.back(); }

void TextWindows::OpenTextWindow(const WindowSpec& layout) {
  if (!ValidHandle(layout.handle)) return;
  if (layout.top < 3 || layout.left < 2 || layout.bottom > 24 || layout.right > 79) return;
  if (layout.bottom < layout.top || layout.right < layout.left) return;
  if (open_[static_cast<size_t>(layout.handle)]) CloseTextWindow(layout.handle);

  ScreenBuffer& screen = platform_.Screen();
  Window w;
  w.layout = layout;
  w.fg = layout.text_fg;
  w.bg = layout.text_bg;

  // The frame lies one cell outside the interior; the shadow reaches one row below it and
  // two columns to its right.
  const int frame_top = layout.top - 1;
  const int frame_left = layout.left - 1;
  const int frame_bottom = layout.bottom + 1;
  const int frame_right = layout.right + 1;
  SavedArea& saved = w.saved;
  saved.top = frame_top;
  saved.left = frame_left;
  saved.bottom = std::min(frame_bottom + 1, ScreenBuffer::kRows);
  saved.right = std::min(frame_right + 2, ScreenBuffer::kCols);
  // The checks above keep every rectangle below within the screen, so rows are written as
  // runs of cells.
  const auto saved_width = static_cast<size_t>(saved.right) - static_cast<size_t>(saved.left) + 1;
  const auto saved_height = static_cast<size_t>(saved.bottom) - static_cast<size_t>(saved.top) + 1;
  saved.cells.resize(saved_width * saved_height);
  Cell* into = saved.cells.data();
  for (int r = saved.top; r <= saved.bottom; ++r) {
    const Cell* from = screen.Row(r) + (saved.left - 1);
    into = std::copy(from, from + saved_width, into);
  }

  const uint8_t border = BorderAttribute(layout);
  const auto inner = static_cast<size_t>(layout.right) - static_cast<size_t>(layout.left) + 1;
  // One row of the frame: a left glyph, the interior's glyph, a right glyph.
  auto frame_row = [&](int r, uint8_t first, uint8_t middle, uint8_t last) {
    Cell* cell = screen.Row(r) + (frame_left - 1);
    cell[0] = Cell{first, border};
    std::fill(cell + 1, cell + 1 + inner, Cell{middle, border});
    cell[inner + 1] = Cell{last, border};
  };
  frame_row(frame_top, kTopLeft, kHorizontal, kTopRight);
  for (int r = layout.top; r <= layout.bottom; ++r) frame_row(r, kVertical, ' ', kVertical);
  frame_row(frame_bottom, kBottomLeft, kHorizontal, kBottomRight);

  // The title, between blanks, centred over the interior columns.
  const int width = w.Width();
  if (!layout.title.empty() && width >= 3) {
    const std::string_view title =
        std::string_view(layout.title)
            .substr(0, std::min<size_t>({kMaxTitle, static_cast<size_t>(width - 2)}));
    const uint8_t attr = ScreenBuffer::MakeAttribute(layout.title_fg, layout.border_bg);
    const int length = static_cast<int>(title.size()) + 2;
    const int start = layout.left + (width - length) / 2;
    Cell* cell = screen.Row(frame_top) + (start - 1);
    cell[0] = Cell{' ', attr};
    for (size_t i = 0; i < title.size(); ++i) {
      cell[i + 1] = Cell{static_cast<uint8_t>(title[i]), attr};
    }
    cell[title.size() + 1] = Cell{' ', attr};
  }

  // The shadow darkens what lies there and keeps its characters: two columns right of the
  // frame on its rows below the top, then the row under the frame from its third column.
  for (int r = frame_top + 1; r <= saved.bottom; ++r) {
    const int from = r <= frame_bottom ? frame_right + 1 : frame_left + 2;
    Cell* cell = screen.Row(r);
    for (int c = from; c <= saved.right; ++c) cell[c - 1].attr = kShadowAttribute;
  }

  const auto slot = static_cast<size_t>(layout.handle);
  windows_[slot] = std::move(w);
  open_[slot] = true;
  stack_.push_back(layout.handle);
  ShowCursor(windows_[slot]);
}

int TextWindows::PutText(Window& w, int col, std::string_view text) {
  const uint8_t attr = ScreenBuffer::MakeAttribute(w.fg, w.bg);
  // Bytes are counted from `col`, those left of column 1 are passed over, and writing stops
  // at the interior's right edge.
  const int fits = std::max(0, w.Width() - col + 1);
  const int written = std::min(static_cast<int>(text.size()), fits);
  const int first = std::max(0, 1 - col);
  if (first < written) {
    Cell* cell =
        platform_.Screen().Row(w.layout.top - 1 + w.cursor_row) + (w.layout.left - 2 + col + first);
    for (int i = first; i < written; ++i) {
      *cell++ = Cell{static_cast<uint8_t>(text[static_cast<size_t>(i)]), attr};
    }
  }
  return written;
}

void TextWindows::EndLine(Window& w) {
  w.cursor_col = 1;
  const int height = w.Height();
  if (w.cursor_row >= 1 && w.cursor_row < height) {
    ++w.cursor_row;
    return;
  }
  // From the last interior row or from either border line.
  platform_.Screen().ScrollUp(w.layout.top, w.layout.left, w.layout.bottom, w.layout.right,
                              BorderAttribute(w.layout));
  w.cursor_row = height;
}

void TextWindows::WordWrap(Window& w, std::string_view text) {
  const int width = w.Width();
  int col = w.cursor_col;
  for (;;) {
    const auto avail = static_cast<size_t>(std::max(0, width - col + 1));
    if (text.size() <= avail) {
      PutText(w, col, text);
      EndLine(w);
      return;
    }
    // Break at the last blank that leaves a word on this line; a word too long for a
    // whole line is cut at the edge.
    size_t blank = text.substr(0, avail + 1).rfind(' ');
    bool word_before = blank != std::string_view::npos &&
                       text.substr(0, blank).find_first_not_of(' ') != std::string_view::npos;
    if (word_before) {
      PutText(w, col, text.substr(0, blank));
      text.remove_prefix(blank);
    } else if (col == 1) {
      PutText(w, col, text.substr(0, avail));
      text.remove_prefix(avail);
    }
    EndLine(w);
    col = 1;
    const size_t next = text.find_first_not_of(' ');
    if (next == std::string_view::npos) return;
    text.remove_prefix(next);
  }
}

void TextWindows::PrintInWindow(int mode, std::string_view text) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  const int width = w->Width();
  switch (mode) {
    case -1:
      w->cursor_col += PutText(*w, w->cursor_col, text);
      break;
    case 1:
      PutText(*w, w->cursor_col, text);
      EndLine(*w);
      break;
    case 3:
      WordWrap(*w, text);
      break;
    case 4: {
      const int length = static_cast<int>(text.size());
      int start = w->layout.left;  // screen column of the first character
      if (length < width) {
        const double centre = std::floor(width / 2.0 + 0.9);
        start = static_cast<int>(RoundHalfEven(w->layout.left - 1 + centre - length / 2.0));
        // A text one short of an even width would otherwise start on the left border.
        start = std::max(start, w->layout.left);
      }
      PutText(*w, start - w->layout.left + 1, text);
      EndLine(*w);
      break;
    }
    default:
      return;
  }
  ShowCursor(*w);
}

void TextWindows::SetWindowCursor(int row, int col) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  w->cursor_row = std::clamp(row, 0, w->Height() + 1);
  w->cursor_col = std::clamp(col, 1, w->Width());
  ShowCursor(*w);
}

void TextWindows::PrintAt(int row, int col, int fg, int bg, int mode, std::string_view text) {
  SetWindowCursor(row, col);
  SetWindowColors(fg, bg);
  PrintInWindow(mode, text);
}

void TextWindows::SetWindowColors(int fg, int bg) {
  Window* w = CurrentWindow();
  if (w == nullptr) return;
  w->fg = fg;
  w->bg = bg;
}

void TextWindows::DrawWindowRule(int row) {
  Window* w = CurrentWindow();
  if (w == nullptr || row < 1 || row > w->Height()) return;
  ScreenBuffer& screen = platform_.Screen();
  const uint8_t attr = BorderAttribute(w->layout);
  const int r = w->layout.top - 1 + row;
  Cell* cell = screen.Row(r) + (w->layout.left - 2);
  const auto inner = static_cast<size_t>(w->Width());
  cell[0] = Cell{kTeeRight, attr};
  std::fill(cell + 1, cell + 1 + inner, Cell{kHorizontal, attr});
  cell[inner + 1] = Cell{kTeeLeft, attr};
}

void TextWindows::Restore(const Window& w) {
  ScreenBuffer& screen = platform_.Screen();
  const SavedArea& saved = w.saved;
  const auto width = static_cast<size_t>(saved.right) - static_cast<size_t>(saved.left) + 1;
  const Cell* from = saved.cells.data();
  for (int r = saved.top; r <= saved.bottom; ++r, from += width) {
    std::copy(from, from + width, screen.Row(r) + (saved.left - 1));
  }
}

void TextWindows::CloseTextWindow(int handle) {
  if (handle == 0) {
    while (!stack_.empty()) CloseTextWindow(stack_.back());
    return;
  }
  if (!ValidHandle(handle) || !open_[static_cast<size_t>(handle)]) return;
  auto slot = static_cast<size_t>(handle);
  Restore(windows_[slot]);
  open_[slot] = false;
  windows_[slot] = Window{};
  stack_.erase(std::remove(stack_.begin(), stack_.end(), handle), stack_.end());
}

void TextWindows::ShowCursor(const Window& w) {
  platform_.Screen().Locate(w.layout.top - 1 + w.cursor_row,
                            w.layout.left - 1 + std::min(w.cursor_col, w.Width() + 1));
}

MouseState TextWindows::ReadMouse() { return platform_.ReadMouse(); }
void TextWindows::HideMousePointer() { platform_.HideMousePointer(); }

}  // namespace nodlog
