#include "wholog/bulletin.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "platform/box_chars.h"
#include "records/options_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr char kBar = box::kVertical;
constexpr char kLine = box::kHorizontal;
using box::kTopLeft;
using box::kTopRight;

const std::string kRule77(77, kLine);
const std::string kLineEnd = "\r\n";
const std::string kRowEnd = std::string("@POS:79@@X01") + kBar + "@CLREOL@";

// The notice between "Who Called - " and the end of header line 2.
constexpr const char* kHeaderNotice = "who called this node, newest last";

// Bytes read at a time while counting lines.
constexpr int64_t kCountChunk = int64_t{64} * 1024;

std::string Blanks(size_t n) { return std::string(n, ' '); }

}  // namespace

std::string BulletinPath(std::string_view bulletin_dir, int node_number) {
  return DosPathFromFile(Trim(bulletin_dir)) + "Who" + std::to_string(node_number) + ".BLT";
}

void LineCounter::Add(std::string_view bytes) {
  if (bytes.empty()) return;
  // Every CR ends a line, and every LF that does not follow a CR. The line ends are found
  // with memchr, which reads many bytes a step: a bulletin's lines are long and their ends
  // few.
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  auto next = [end](const char* from, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
  };
  for (const char* cr = next(begin, '\r'); cr != nullptr; cr = next(cr + 1, '\r')) ++lines_;
  for (const char* lf = next(begin, '\n'); lf != nullptr; lf = next(lf + 1, '\n')) {
    const bool ends_cr_lf = lf == begin ? after_cr_ : lf[-1] == '\r';
    if (!ends_cr_lf) ++lines_;
  }
  const char last = end[-1];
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
                       std::string_view speed, std::string_view security) {
  return std::string("@X0B") + kBar + "@X0F " + FitField(BulletinSafe(name), 25) +
         FitField(BulletinSafe(city), 24) + " " + FitField(BulletinSafe(time_on), 5) + "   " +
         FitField(BulletinSafe(speed), 5) + "   " + FitField(BulletinSafe(security), 3) + kRowEnd;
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
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
    if (c == '@') c = '*';
  }
  return out;
}

namespace {

// What the run appends, each piece in one write so that a kill between two writes leaves
// only whole lines, and the header whole.
class BulletinWriter {
 public:
  explicit BulletinWriter(Program& prog) : prog_(prog) {}

  // Bytes that complete an unended last line, written with the first piece.
  void Lead(std::string_view bytes) { lead_ = bytes; }
  // Writes the lines, each followed by CR LF, in one write.
  void Write(std::initializer_list<std::string> lines) {
    std::string bytes = std::move(lead_);
    lead_.clear();
    for (const std::string& line : lines) bytes += line + kLineEnd;
    Step(prog_, [&] { prog_.channels.Get(channel::kBulletin).Write(bytes); });
  }

 private:
  Program& prog_;
  std::string lead_;
};

void OpenBulletin(Program& prog, const std::string& path, FileMode mode) {
  Step(prog, [&] {
    prog.channels.Open(channel::kBulletin, prog.platform, path, mode, FileAccess::kWrite);
  });
}

void BulletinHeader(Program& prog, RunState& state, BulletinWriter& out) {
  const int16_t node = prog.NodeNumber;
  out.Write({bulletin_lines::HeaderTop(node, 1), bulletin_lines::HeaderTop(node, 2),
             bulletin_lines::HeaderTop(node, 3), bulletin_lines::HeaderTop(node, 4),
             bulletin_lines::HeaderTop(node, 5), bulletin_lines::DateLine(prog.platform.Date()),
             bulletin_lines::HeaderBottom(7), bulletin_lines::HeaderBottom(8),
             bulletin_lines::HeaderBottom(9)});
  state.DateChanged = false;
}

LineCounter CountBulletinLines(Program& prog, const std::string& path) {
  Step(prog, [&] {
    prog.channels.Open(channel::kBulletin, prog.platform, path, FileMode::kBinary,
                       FileAccess::kRead);
  });
  const int64_t length = Step(prog, [&] { return prog.channels.Get(channel::kBulletin).Length(); });
  LineCounter counter;
  for (int64_t position = 1; position <= length;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(kCountChunk, length - position + 1));
    const std::string chunk =
        Step(prog, [&] { return prog.channels.Get(channel::kBulletin).Get(position, want); });
    if (chunk.empty()) break;  // cut short meanwhile
    counter.Add(chunk);
    position += static_cast<int64_t>(chunk.size());
  }
  prog.channels.Close(channel::kBulletin);
  return counter;
}

}  // namespace

void WriteBulletin(Program& prog, RunState& state, std::string_view time_text,
                   std::string_view speed_text, std::string_view security_text) {
  const std::string dir = Trim(prog.Options.BulletinDir);
  prog.Options.BulletinDir = FitField(dir, OptionsRecord::kBulletinDirWidth);
  const std::string path = BulletinPath(dir, prog.NodeNumber);
  BulletinWriter out(prog);

  OpenBulletin(prog, path, FileMode::kAppend);
  const int64_t length = Step(prog, [&] { return prog.channels.Get(channel::kBulletin).Length(); });
  if (length <= 2) {
    BulletinHeader(prog, state, out);
  } else {
    prog.channels.Close(channel::kBulletin);
    const LineCounter counter = CountBulletinLines(prog, path);
    // Only a log-on starts the file again: a log-off's pair belongs under its log-on's line.
    if (state.LogOnAction && prog.Options.BulletinMaxLines <= counter.Lines()) {
      int16_t failed = 0;
      DeleteFile(prog.platform, path, failed);
      // A file that could not be deleted is emptied; one that vanished meanwhile is created.
      OpenBulletin(prog, path, failed ? FileMode::kOutput : FileMode::kAppend);
      BulletinHeader(prog, state, out);
    } else {
      OpenBulletin(prog, path, FileMode::kAppend);
      out.Lead(counter.MissingLineEnd());
    }
  }

  if (state.LogOnAction && state.DateChanged) {
    out.Write({bulletin_lines::DateLine(prog.platform.Date()), bulletin_lines::DateRule()});
  }

  const std::string name = Trim(state.User.UserName);
  const std::string city = Trim(state.User.UserCity);
  state.User.UserName = FitField(name, UserRecord::kUserNameWidth);
  state.User.UserCity = FitField(city, UserRecord::kUserCityWidth);

  // An excluded caller never gets here: ApplyExcludedNames ended the run.
  if (state.LogOnAction) {
    if (state.Who.UserPos > 1) {
      out.Write({bulletin_lines::CallerLine(name, city, time_text, speed_text, security_text)});
    }
  } else if (state.Who.UserPos > 1) {
    prog.UtilErrorArmed = true;
    std::string minutes_used = state.MinutesUsed;
    const std::string minutes = CenterInField(minutes_used, 3);
    out.Write({bulletin_lines::LogOffLine(FitField(state.TimeOff, 5), minutes),
               bulletin_lines::LogOffRule()});
  }
}

}  // namespace nodlog
