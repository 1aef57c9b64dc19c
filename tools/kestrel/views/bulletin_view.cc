#include "kestrel/views/bulletin_view.h"

#include <cctype>
#include <functional>
#include <sstream>
#include <utility>

#include "kestrel/views/html_page.h"
#include "platform/cp437.h"
#include "platform/screen_renderer.h"

namespace nodlog::kestrel {
namespace {

constexpr uint8_t kStartAttr = 0x07;
// The longest display codes ("@CLREOL@", "@POS:nn@"): the bytes looked at beyond the first.
constexpr size_t kLookahead = 8;
constexpr size_t kChunk = size_t{64} * 1024;

// The row being written; complete rows go to the sink (none while scanning).
class Page {
 public:
  Page(RowSink* sink, uint8_t attr) : sink_(sink), attr_(attr) { Reset(); }

  void Clear() {
    Reset();
    cleared_ = true;
  }
  // True once after each Clear.
  bool TakeCleared() { return std::exchange(cleared_, false); }
  uint8_t attr() const { return attr_; }

  void SetAttr(uint8_t attr) { attr_ = attr; }

  void Put(uint8_t ch) {
    if (col_ >= BulletinView::kCols) NewRow();
    row_[col_] = Cell{ch, attr_};
    ++col_;
    if (written_ < col_) written_ = col_;
  }

  void LineEnd() { NewRow(); }

  void MoveTo(int col) {
    int target = col - 1;
    for (int c = written_; c < target; ++c) row_[c] = Cell{' ', attr_};
    if (written_ < target) written_ = target;
    col_ = target;
  }

  void ClearToEnd() {
    if (col_ >= BulletinView::kCols) return;
    for (int c = col_; c < BulletinView::kCols; ++c) row_[c] = Cell{' ', attr_};
    written_ = BulletinView::kCols;
  }

  // The row the cursor stands on after the last line end holds nothing: not given.
  void Finish() {
    if (col_ != 0 || written_ != 0) Emit();
  }

 private:
  void Reset() {
    row_.fill(Cell{' ', kStartAttr});
    written_ = 0;
    col_ = 0;
  }
  void NewRow() {
    Emit();
    Reset();
  }
  void Emit() {
    if (sink_ != nullptr) sink_->Row(row_);
  }

  RowSink* sink_;
  BulletinView::Row row_;
  int written_ = 0;  // cells of the row that something was written to
  int col_ = 0;      // 0-based; kCols while a wrap is pending
  uint8_t attr_;
  bool cleared_ = false;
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

// Interprets `in` from offset `start` to its end on `page`, keeping no more than a chunk and
// the lookahead in memory. `on_read` sees every piece read, `on_clear` the offset just
// after each "@CLS@".
void Interpret(std::istream& in, uint64_t start, Page& page,
               const std::function<void(std::string_view, uint64_t)>& on_read,
               const std::function<void(uint64_t)>& on_clear) {
  std::string buf;
  uint64_t base = start;  // the offset of buf[0]
  size_t i = 0;
  bool at_end = false;
  std::string chunk(kChunk, '\0');
  while (true) {
    if (!at_end && buf.size() - i <= kLookahead) {
      buf.erase(0, i);
      base += i;
      i = 0;
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto n = static_cast<size_t>(in.gcount());
      if (n == 0) at_end = true;
      if (on_read) on_read(std::string_view(chunk).substr(0, n), base + buf.size());
      buf.append(chunk, 0, n);
      continue;
    }
    if (i >= buf.size()) break;
    // Every look beyond `i` stays within the lookahead, which buf holds unless at the end.
    std::string_view s = buf;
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
        if (page.TakeCleared() && on_clear) on_clear(base + i);
        continue;
      }
    }
    page.Put(static_cast<uint8_t>(c));
    ++i;
  }
}

// Collects the rows of a page.
class Collector : public RowSink {
 public:
  void Row(const BulletinView::Row& row) override { view.rows.push_back(row); }
  BulletinView view;
};

}  // namespace

std::string_view PcColorHex(int color) { return kPcColors[color & 15]; }

BulletinScan ScanBulletin(std::istream& in) {
  BulletinScan scan;
  Page page(nullptr, kStartAttr);
  Interpret(
      in, 0, page,
      [&](std::string_view piece, uint64_t at) {
        if (piece.empty()) return;
        if (size_t nul = piece.find('\0'); !scan.first_nul && nul != std::string_view::npos) {
          scan.first_nul = at + nul;
        }
        scan.size = at + piece.size();
        scan.last = piece.back();
      },
      [&](uint64_t after) {
        scan.page_start = after;
        scan.page_attr = page.attr();
      });
  return scan;
}

void RenderBulletin(std::istream& in, const BulletinScan& scan, RowSink& sink) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(scan.page_start));
  Page page(&sink, scan.page_attr);
  Interpret(in, scan.page_start, page, nullptr, nullptr);
  page.Finish();
}

BulletinView RenderBulletin(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  BulletinScan scan = ScanBulletin(in);
  Collector rows;
  RenderBulletin(in, scan, rows);
  return std::move(rows.view);
}

void AnsiWriter::Row(const BulletinView::Row& row) {
  std::string out;
  int last = -1;
  for (const Cell& cell : row) {
    if (color_ && cell.attr != last) {
      out += ScreenRenderer::Sgr(cell.attr);
      last = cell.attr;
    }
    out += Cp437ToUtf8(cell.ch);
  }
  if (color_) out += "\x1b[0m";
  out += "\n";
  out_ << out;
}

std::string ViewToAnsi(const BulletinView& view, bool color) {
  std::ostringstream out;
  AnsiWriter writer(out, color);
  for (const auto& row : view.rows) writer.Row(row);
  return out.str();
}

HtmlWriter::HtmlWriter(std::ostream& out, std::string_view title, std::optional<int> refresh)
    : out_(out) {
  std::string head = WithRefresh(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", refresh);
  head += "<title>" + HtmlEscape(title);
  head +=
      "</title>\n<style>\n"
      "body { background: #000000; margin: 1em; }\n"
      "pre#screen { font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace;\n"
      "  font-size: 16px; line-height: 1; margin: 0; display: inline-block; }\n"
      ".blink { animation: blink 1s steps(1) infinite; }\n"
      "@keyframes blink { 50% { color: transparent; } }\n"
      "</style>\n</head>\n<body>\n<pre id=\"screen\">";
  out_ << head;
}

namespace {

// A row's cells as spans, one per run of an attribute, coloured by inline styles or, with
// `classes`, by the classes of PcColorClasses.
void AppendHtmlRow(std::string& out, const BulletinView::Row& row, bool classes) {
  size_t c = 0;
  while (c < row.size()) {
    uint8_t attr = row[c].attr;
    if (classes) {
      out += "<span class=\"f" + std::to_string(attr & 0x0F) + " b" +
             std::to_string((attr >> 4) & 0x07) + ((attr & 0x80) ? " blink" : "") + "\">";
    } else {
      out += "<span";
      if (attr & 0x80) out += " class=\"blink\"";
      out += " style=\"color:" + std::string(PcColorHex(attr & 0x0F)) +
             ";background-color:" + std::string(PcColorHex((attr >> 4) & 0x07)) + "\">";
    }
    while (c < row.size() && row[c].attr == attr) AppendHtmlGlyph(out, row[c++].ch);
    out += "</span>";
  }
}

}  // namespace

void HtmlWriter::Row(const BulletinView::Row& row) {
  std::string out;
  if (!std::exchange(first_, false)) out += "\n";
  AppendHtmlRow(out, row, false);
  out_ << out;
}

HtmlScreenWriter::HtmlScreenWriter(std::string& out) : out_(out) {
  out_ += "<pre class=\"screen\">";
}

void HtmlScreenWriter::Row(const BulletinView::Row& row) {
  if (!std::exchange(first_, false)) out_ += "\n";
  AppendHtmlRow(out_, row, true);
}

void HtmlScreenWriter::Finish() { out_ += "</pre>\n"; }

std::string PcColorClasses() {
  std::string rules;
  for (int c = 0; c < 16; ++c) {
    rules += ".f" + std::to_string(c) + " { color: " + std::string(PcColorHex(c)) + "; }\n";
  }
  for (int c = 0; c < 8; ++c) {
    rules +=
        ".b" + std::to_string(c) + " { background-color: " + std::string(PcColorHex(c)) + "; }\n";
  }
  return rules;
}

void HtmlWriter::Finish() { out_ << "</pre>\n" << MadeLine(MadeNow()) << "</body>\n</html>\n"; }

std::string ViewToHtml(const BulletinView& view, std::string_view title) {
  std::ostringstream out;
  HtmlWriter writer(out, title);
  for (const auto& row : view.rows) writer.Row(row);
  writer.Finish();
  return out.str();
}

}  // namespace nodlog::kestrel
