#ifndef NODLOG_TOOLS_KESTREL_VIEWS_BULLETIN_VIEW_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_BULLETIN_VIEW_H_

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_buffer.h"

namespace nodlog::kestrel {

// A bulletin as a caller's 80-column screen shows it, as one tall page: row after row of
// cells (code page 437 byte, PC attribute).
struct BulletinView {
  static constexpr int kCols = 80;
  using Row = std::array<Cell, kCols>;
  std::vector<Row> rows;
};

// How the bulletin's text is interpreted: CR LF (or a lone CR or LF) ends a line; "@Xbf" sets
// the colour (b the background hex digit, 8-F blinking; f the foreground); "@POS:nn@" moves
// to column nn (1 to 80), blanking in the current colour the cells it passes that nothing
// was written to; "@CLREOL@" blanks the rest of the row in the current colour; "@CLS@" clears
// the page and starts again at its top; "@PON@" shows nothing. Any other "@" stands as
// written. Text past column 80 wraps. Colours start as grey on black.
//
// A bulletin is read twice, so that memory holds one row whatever its size: first scanned
// for the last "@CLS@" (what comes before it is never seen), then rendered from there.

// What the scan found.
struct BulletinScan {
  uint64_t size = 0;                  // bytes read
  std::optional<uint64_t> first_nul;  // offset of the first NUL byte
  char last = 0;                      // the last byte, when size > 0
  uint64_t page_start = 0;            // offset just after the last "@CLS@"
  uint8_t page_attr = 0x07;           // the colour in force there
};
BulletinScan ScanBulletin(std::istream& in);

// Receives the rows of the page, top to bottom, each once it is complete.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Row(const BulletinView::Row& row) = 0;
};
// Renders the page of `in` (scanned as `scan`) into `sink`: the row the cursor stands on
// after the last line end holds nothing and is not given.
void RenderBulletin(std::istream& in, const BulletinScan& scan, RowSink& sink);

// The whole page of a small text at once.
BulletinView RenderBulletin(std::string_view bytes);

// The page for a terminal: UTF-8 glyphs, each row ended by a line feed. With `color`, each
// cell carries its colours as the screen's own SGR codes (16 colours, blink) and every row
// ends with the colours reset.
class AnsiWriter : public RowSink {
 public:
  AnsiWriter(std::ostream& out, bool color) : out_(out), color_(color) {}
  void Row(const BulletinView::Row& row) override;

 private:
  std::ostream& out_;
  bool color_;
};
std::string ViewToAnsi(const BulletinView& view, bool color);

// A standalone HTML page: the rows in one <pre id="screen"> of spans, in a monospace font,
// with the 16 PC colours. The page begins at construction, reloading itself every `refresh`
// seconds when given, titled `title` (UTF-8), and ends with Finish(), which says when it was
// made (MadeLine).
class HtmlWriter : public RowSink {
 public:
  HtmlWriter(std::ostream& out, std::string_view title, std::optional<int> refresh = std::nullopt);
  void Row(const BulletinView::Row& row) override;
  void Finish();

 private:
  std::ostream& out_;
  bool first_ = true;
};
std::string ViewToHtml(const BulletinView& view, std::string_view title);

// The rows as one <pre class="screen"> element appended to `out`, its spans coloured by
// the classes of PcColorClasses ("f14 b1", and "blink"), not by inline styles: for a page
// whose style sheet is its own file. The element ends with Finish().
class HtmlScreenWriter : public RowSink {
 public:
  explicit HtmlScreenWriter(std::string& out);
  void Row(const BulletinView::Row& row) override;
  void Finish();

 private:
  std::string& out_;
  bool first_ = true;
};
// The style rules of those classes: .f0 to .f15 the foreground, .b0 to .b7 the background.
std::string PcColorClasses();

// The 16 PC colours as "#RRGGBB".
std::string_view PcColorHex(int color);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_BULLETIN_VIEW_H_
