/*
 * Builds the display-coded lines of a node's bulletin and counts the lines of a text that arrives
 * in pieces. The boxed rows share one shape: a coloured left bar, the content, then a row end that
 * places the right bar by itself. Text that comes from a caller goes through BulletinSafe before
 * it is fitted to its field, so it cannot bring display codes of its own. The counter carries its
 * state from piece to piece, so the pieces must be added in file order.
 */
#include "records/bulletin_format.h"

#include <cstring>
#include <string>

#include "platform/box_chars.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr char kBar = box::kVertical;
constexpr char kLine = box::kHorizontal;
using box::kTopLeft;
using box::kTopRight;

// With a bar or corner on either side, 77 characters fill columns 1 to 79.
const std::string kRule77(77, kLine);
// The cursor is moved to column 79 before the bar is drawn, so a row's content needs no padding to
// line up with the rows above it.
const std::string kRowEnd = std::string("@POS:79@@X01") + kBar + "@CLREOL@";

// The notice between "Who Called - " and the end of header line 2.
constexpr const char* kHeaderNotice = "who called this node, newest last";

std::string Blanks(size_t n) { return std::string(n, ' '); }

}  // namespace

std::string BulletinPath(std::string_view bulletin_dir, int node_number) {
  return DosPathFromFile(Trim(bulletin_dir)) + "Who" + std::to_string(node_number) + ".BLT";
}

void LineCounter::Add(std::string_view bytes) {
  // An empty piece must leave the state alone: end[-1] below would read before the data, and a CR
  // seen earlier may still be waiting for its LF.
  if (bytes.empty()) return;
  // Every CR ends a line, and every LF that does not follow a CR. The line ends are found
  // with memchr, which reads many bytes a step: a bulletin's lines are long and their ends
  // few.
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  auto next = [end](const char* from, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
  };
  // When the CR is the last byte, cr + 1 equals end and memchr searches zero bytes, which ends the
  // loop.
  for (const char* cr = next(begin, '\r'); cr != nullptr; cr = next(cr + 1, '\r')) ++lines_;
  for (const char* lf = next(begin, '\n'); lf != nullptr; lf = next(lf + 1, '\n')) {
    // An LF that opens a piece has its predecessor in the piece before. Fed "a\r" and then "\nb",
    // the CR counts one line, the LF none, and the open "b" makes Lines() 2.
    const bool ends_cr_lf = lf == begin ? after_cr_ : lf[-1] == '\r';
    if (!ends_cr_lf) ++lines_;
  }
  const char last = end[-1];
  // Set after the loops, since the LF loop still needs the value left by the previous piece.
  after_cr_ = last == '\r';
  open_line_ = last != '\r' && last != '\n';
}

std::string_view LineCounter::MissingLineEnd() const {
  if (open_line_) return "\r\n";
  return after_cr_ ? "\n" : "";
}

namespace bulletin_lines {

std::string HeaderTop(int16_t node_number, int line) {
  switch (line) {
    case 1:
      return "@X0F@CLS@@PON@";
    case 2:
      return HeaderTitle(kHeaderNotice);
    case 3:
      return "@X0F@CLREOL@";
    case 4:
      return std::string("@X0B") + kTopLeft + kRule77 + "@X01" + kTopRight + "@CLREOL@";
    default:
      return HeaderCaption("Who Called Node " + std::to_string(node_number));
  }
}

std::string HeaderTitle(std::string_view notice) {
  return "@X1F" + Blanks(8) + "KestrelKit v1.0  Who Called - " + std::string(notice) +
         " @X1F@CLREOL@";
}

std::string HeaderCaption(std::string_view caption) {
  return std::string("@X0B") + kBar + "@X0F" + Blanks(30) + std::string(caption) + kRowEnd + "@X04";
}

std::string ColumnHeader(std::string_view columns) {
  return std::string("@X0B") + kBar + "@X0E" + std::string(columns) + kRowEnd + "@X0F";
}

// The body goes in unchanged so that its colour codes keep working; nothing here cuts it to the
// width of the box.
std::string BoxRow(std::string_view body) {
  return std::string("@X0B") + kBar + std::string(body) + kRowEnd;
}

std::string HeaderBottom(int line) {
  if (line == 8) {
    return ColumnHeader(" User Name                City, State             Time On  Speed   Sec");
  }
  return std::string("@X0B") + kBar + "@X04" + kRule77 + "@X01" + kBar + "@CLREOL@@X04";
}

std::string DateLine(std::string_view date) {
  return std::string("@X0B") + kBar + "@X0F " + Blanks(28) + "Calls For " + std::string(date) +
         kRowEnd;
}

std::string DateRule() {
  return std::string("@X0B") + kBar + "@X0C" + kRule77 + "@X01" + kBar + "@CLREOL@@X04";
}

std::string CallerLine(std::string_view name, std::string_view city, std::string_view time_on,
                       std::string_view speed, std::string_view last, const CallerTail& tail) {
  // BulletinSafe replaces byte for byte, so it does not disturb the fitting. With the default tail
  // the content is 1 + 25 + 24 + 1 + 5 + 3 + 5 + 3 + 3 = 70 columns, within the 77 of the box.
  return std::string("@X0B") + kBar + "@X0F " + FitField(BulletinSafe(name), 25) +
         FitField(BulletinSafe(city), 24) + " " + FitField(BulletinSafe(time_on), 5) + "   " +
         FitField(BulletinSafe(speed), tail.speed) + Blanks(tail.gap) +
         FitField(BulletinSafe(last), tail.last) + kRowEnd;
}

std::string LogOffLine(std::string_view time_off, std::string_view minutes_centred) {
  return std::string("@X0B") + kBar + "@X07" + Blanks(11) + "Time off : " + BulletinSafe(time_off) +
         Blanks(20) + "Min used : " + BulletinSafe(minutes_centred) + kRowEnd;
}

std::string LogOffRule() { return DateRule(); }

}  // namespace bulletin_lines

std::string BulletinSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // As a signed char, a byte of 128 or more would be negative and pass for a control byte, and
    // the code page 437 letters would be blanked.
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
    if (c == '@') c = '*';
  }
  return out;
}

}  // namespace nodlog
