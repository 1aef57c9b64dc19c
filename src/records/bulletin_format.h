#ifndef NODLOG_RECORDS_BULLETIN_FORMAT_H_
#define NODLOG_RECORDS_BULLETIN_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// The node's bulletin, Who<node>.BLT: code page 437 text with PCBoard's @-codes, lines
// ended by CR LF. The directory is used as a prefix after trimming (it carries its own
// trailing backslash); the node is written with all its digits.
std::string BulletinPath(std::string_view bulletin_dir, int node_number);

// Counts the lines of a text: every CR LF, lone CR or lone LF ends one, and a last line
// without an end counts too. Feed it the file in pieces of any size.
class LineCounter {
 public:
  void Add(std::string_view bytes);
  int64_t Lines() const { return lines_ + (open_line_ ? 1 : 0); }
  // What completes the last line: "" when the text is empty or ends in LF, LF after a lone
  // CR, else CR LF.
  std::string_view MissingLineEnd() const;

 private:
  int64_t lines_ = 0;
  bool open_line_ = false;  // bytes seen since the last line end
  bool after_cr_ = false;   // the last byte was a CR (an LF next belongs to it)
};

// What ends each line of a bulletin.
inline constexpr std::string_view kBulletinLineEnd = "\r\n";

// The lines of the bulletin, each without its CR LF.
namespace bulletin_lines {
// Header lines 1-5 and 7-9; line 6 is the first line of the date pair.
std::string HeaderTop(int16_t node_number, int line);  // line 1-5
std::string HeaderBottom(int line);                    // line 7-9
// The forms of lines 2, 5 and 8 with a text of the caller's: the notice after "Who Called - ",
// the caption in the box, the column titles. Lines 2, 5 and 8 are these with this bulletin's
// own texts.
std::string HeaderTitle(std::string_view notice);
std::string HeaderCaption(std::string_view caption);
std::string ColumnHeader(std::string_view columns);
// A row of the box: its left bar, then `body` (colour codes and text, at most 77 columns),
// then the right bar at column 79.
std::string BoxRow(std::string_view body);
// The date pair: "Calls For" the date, then the rule.
std::string DateLine(std::string_view date);
std::string DateRule();
// The widths of the caller line after the time on: the speed's field, the blanks after it and
// the last field's. Who<node>.BLT's last field is the security level.
struct CallerTail {
  size_t speed = 5;
  size_t gap = 3;
  size_t last = 3;
};
// The caller line of a log-on. Every field comes from outside and is made BulletinSafe.
std::string CallerLine(std::string_view name, std::string_view city, std::string_view time_on,
                       std::string_view speed, std::string_view last, const CallerTail& tail = {});
// The log-off pair: time off and minutes used (centred by the caller), both made
// BulletinSafe, then the rule.
std::string LogOffLine(std::string_view time_off, std::string_view minutes_centred);
std::string LogOffRule();
}  // namespace bulletin_lines

// A caller's text made safe for the callers who read the bulletin: control bytes (below 32,
// and 127) become blanks and "@", which would start a display code, becomes "*". The width
// stays.
std::string BulletinSafe(std::string_view text);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_BULLETIN_FORMAT_H_
