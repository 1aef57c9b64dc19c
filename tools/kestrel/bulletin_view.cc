#include "kestrel/bulletin_view.h"

#include <cctype>

#include "platform/cp437.h"
#include "platform/screen_renderer.h"

namespace nodlog::kestrel {
namespace {

constexpr uint8_t kStartAttr = 0x07;

class Page {
 public:
  Page() { Clear(); }

  BulletinView Take() {
    // The row the cursor stands on after the last line end holds nothing: not shown.
    if (!view_.rows.empty() && row_ == static_cast<int>(view_.rows.size()) - 1 && col_ == 0 &&
        written_.back() == 0) {
      view_.rows.pop_back();
    }
    return std::move(view_);
  }

  void Clear() {
    view_.rows.clear();
    written_.clear();
    row_ = -1;
    NewRow();
  }

  void SetAttr(uint8_t attr) { attr_ = attr; }

  void Put(uint8_t ch) {
    if (col_ >= BulletinView::kCols) NewRow();
    view_.rows[row_][col_] = Cell{ch, attr_};
    ++col_;
    if (written_[row_] < col_) written_[row_] = col_;
  }

  void LineEnd() { NewRow(); }

  void MoveTo(int col) {
    int target = col - 1;
    for (int c = written_[row_]; c < target; ++c) view_.rows[row_][c] = Cell{' ', attr_};
    if (written_[row_] < target) written_[row_] = target;
    col_ = target;
  }

  void ClearToEnd() {
    if (col_ >= BulletinView::kCols) return;
    for (int c = col_; c < BulletinView::kCols; ++c) view_.rows[row_][c] = Cell{' ', attr_};
    written_[row_] = BulletinView::kCols;
  }

 private:
  void NewRow() {
    BulletinView::Row blank;
    blank.fill(Cell{' ', kStartAttr});
    view_.rows.push_back(blank);
    written_.push_back(0);
    row_ = static_cast<int>(view_.rows.size()) - 1;
    col_ = 0;
  }

  BulletinView view_;
  std::vector<int> written_;  // cells of each row that something was written to
  int row_ = 0;
  int col_ = 0;  // 0-based; kCols while a wrap is pending
  uint8_t attr_ = kStartAttr;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool StartsWith(std::string_view s, size_t at, std::string_view prefix) {
  return s.substr(at, prefix.size()) == prefix;
}

// The length of the display code at `at` (which holds '@') after acting on it, or 0 when
// the '@' begins none.
size_t DisplayCode(std::string_view s, size_t at, Page& page) {
  if (StartsWith(s, at, "@X") && at + 3 < s.size()) {
    int b = HexDigit(s[at + 2]);
    int f = HexDigit(s[at + 3]);
    if (b >= 0 && f >= 0) {
      page.SetAttr(static_cast<uint8_t>(b * 16 + f));
      return 4;
    }
    return 0;
  }
  if (StartsWith(s, at, "@POS:")) {
    size_t i = at + 5;
    int col = 0;
    while (i < s.size() && i < at + 7 && std::isdigit(static_cast<unsigned char>(s[i]))) {
      col = col * 10 + (s[i] - '0');
      ++i;
    }
    if (i == at + 5 || i >= s.size() || s[i] != '@' || col < 1 || col > BulletinView::kCols) {
      return 0;
    }
    page.MoveTo(col);
    return i + 1 - at;
  }
  if (StartsWith(s, at, "@CLREOL@")) {
    page.ClearToEnd();
    return 8;
  }
  if (StartsWith(s, at, "@CLS@")) {
    page.Clear();
    return 5;
  }
  if (StartsWith(s, at, "@PON@")) return 5;
  return 0;
}

constexpr std::array<std::string_view, 16> kPcColors = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

void AppendHtmlGlyph(std::string& out, uint8_t ch) {
  if (ch == '<') {
    out += "&lt;";
  } else if (ch == '>') {
    out += "&gt;";
  } else if (ch == '&') {
    out += "&amp;";
  } else {
    out += Cp437ToUtf8(ch);
  }
}

}  // namespace

std::string_view PcColorHex(int color) { return kPcColors[color & 15]; }

BulletinView RenderBulletin(std::string_view s) {
  Page page;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\r') {
      page.LineEnd();
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c == '\n') {
      page.LineEnd();
      ++i;
      continue;
    }
    if (c == '@') {
      if (size_t n = DisplayCode(s, i, page)) {
        i += n;
        continue;
      }
    }
    page.Put(static_cast<uint8_t>(c));
    ++i;
  }
  return page.Take();
}

std::string ViewToAnsi(const BulletinView& view, bool color) {
  std::string out;
  for (const auto& row : view.rows) {
    int last = -1;
    for (const Cell& cell : row) {
      if (color && cell.attr != last) {
        out += ScreenRenderer::Sgr(cell.attr);
        last = cell.attr;
      }
      out += Cp437ToUtf8(cell.ch);
    }
    if (color) out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

std::string ViewToHtml(const BulletinView& view, std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  for (char c : title) AppendHtmlGlyph(out, static_cast<uint8_t>(c));
  out +=
      "</title>\n<style>\n"
      "body { background: #000000; margin: 1em; }\n"
      "pre#screen { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace;\n"
      "  font-size: 16px; line-height: 1; margin: 0; display: inline-block; }\n"
      ".blink { animation: blink 1s steps(1) infinite; }\n"
      "@keyframes blink { 50% { color: transparent; } }\n"
      "</style>\n</head>\n<body>\n<pre id=\"screen\">";
  for (size_t r = 0; r < view.rows.size(); ++r) {
    const auto& row = view.rows[r];
    size_t c = 0;
    while (c < row.size()) {
      uint8_t attr = row[c].attr;
      out += "<span";
      if (attr & 0x80) out += " class=\"blink\"";
      out += " style=\"color:" + std::string(PcColorHex(attr & 0x0F)) +
             ";background-color:" + std::string(PcColorHex((attr >> 4) & 0x07)) + "\">";
      while (c < row.size() && row[c].attr == attr) AppendHtmlGlyph(out, row[c++].ch);
      out += "</span>";
    }
    if (r + 1 < view.rows.size()) out += "\n";
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace nodlog::kestrel
