#include "wholog/bulletin.h"

#include <algorithm>
#include <string>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "frame/options_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// Code page 437 box characters.
constexpr char kBar = '\xB3';   // vertical line
constexpr char kLine = '\xC4';  // horizontal line
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';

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
  return Trim(bulletin_dir) + "Who" + std::to_string(node_number) + ".BLT";
}

void LineCounter::Add(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      if (!after_cr_) ++lines_;
      after_cr_ = false;
      open_line_ = false;
    } else if (c == '\r') {
      ++lines_;
      after_cr_ = true;
      open_line_ = false;
    } else {
      after_cr_ = false;
      open_line_ = true;
    }
  }
}

namespace bulletin_lines {

std::string HeaderTop(int16_t node_number, int line) {
  switch (line) {
    case 1:
      return "@X0F@CLS@@PON@";
    case 2:
      return "@X1F" + Blanks(8) + "KestrelKit v1.0  Who Called - " + kHeaderNotice +
             " @X1F@CLREOL@";
    case 3:
      return "@X0F@CLREOL@";
    case 4:
      return std::string("@X0B") + kTopLeft + kRule77 + "@X01" + kTopRight + "@CLREOL@";
    default:
      return std::string("@X0B") + kBar + "@X0F" + Blanks(30) + "Who Called Node " +
             std::to_string(node_number) + kRowEnd + "@X04";
  }
}

std::string HeaderBottom(int line) {
  if (line == 8) {
    return std::string("@X0B") + kBar +
           "@X0E User Name                City, State             Time On  Speed   Sec" + kRowEnd +
           "@X0F";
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
  return std::string("@X0B") + kBar + "@X0F " + FitField(name, 25) + FitField(city, 24) + " " +
         FitField(time_on, 5) + "   " + FitField(speed, 5) + "   " + FitField(security, 3) +
         kRowEnd;
}

std::string LogOffLine(std::string_view time_off, std::string_view minutes_centred) {
  return std::string("@X0B") + kBar + "@X07" + Blanks(11) + "Time off : " + std::string(time_off) +
         Blanks(20) + "Min used : " + std::string(minutes_centred) + kRowEnd;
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

void WriteLine(Program& prog, const std::string& line) {
  const std::string bytes = line + kLineEnd;
  Step(prog, [&] { prog.channels.Get(channel::kBulletin).Write(bytes); });
}

void OpenForAppend(Program& prog, const std::string& path) {
  Step(prog, [&] {
    prog.channels.Open(channel::kBulletin, prog.platform, path, FileMode::kAppend,
                       FileAccess::kWrite);
  });
}

void BulletinHeader(Program& prog, RunState& state) {
  for (int line = 1; line <= 5; ++line) {
    WriteLine(prog, bulletin_lines::HeaderTop(prog.NodeNumber, line));
  }
  WriteLine(prog, bulletin_lines::DateLine(prog.platform.Date()));
  for (int line = 7; line <= 9; ++line) WriteLine(prog, bulletin_lines::HeaderBottom(line));
  state.DateChanged = false;
}

int64_t CountBulletinLines(Program& prog, const std::string& path) {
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
  return counter.Lines();
}

}  // namespace

void WriteBulletin(Program& prog, RunState& state) {
  const std::string dir = Trim(prog.Options.BulletinDir);
  prog.Options.BulletinDir = FitField(dir, OptionsRecord::kBulletinDirWidth);
  const std::string path = BulletinPath(dir, prog.NodeNumber);

  OpenForAppend(prog, path);
  const int64_t length = Step(prog, [&] { return prog.channels.Get(channel::kBulletin).Length(); });
  if (length <= 2) {
    BulletinHeader(prog, state);
  } else {
    prog.channels.Close(channel::kBulletin);
    const int64_t lines = CountBulletinLines(prog, path);
    if (prog.Options.BulletinMaxLines <= lines) {
      int16_t failed = 0;  // a file that vanished meanwhile is simply started again
      DeleteFile(prog.platform, path, failed);
      OpenForAppend(prog, path);
      BulletinHeader(prog, state);
    } else {
      OpenForAppend(prog, path);
    }
  }

  if (state.LogOnAction && state.DateChanged) {
    WriteLine(prog, bulletin_lines::DateLine(prog.platform.Date()));
    WriteLine(prog, bulletin_lines::DateRule());
  }

  const std::string name = Trim(state.User.UserName);
  const std::string city = Trim(state.User.UserCity);
  state.User.UserName = FitField(name, UserRecord::kUserNameWidth);
  state.User.UserCity = FitField(city, UserRecord::kUserCityWidth);

  if (state.LogOnAction) {
    state.SysName = Trim(state.SysName);
    if (state.Who.UserPos > 1 && !IsExcludedName(state.SysName)) {
      WriteLine(prog,
                bulletin_lines::CallerLine(BulletinSafe(name), BulletinSafe(city), state.TimeText,
                                           state.SpeedText, state.SecurityText));
    }
  } else if (state.Who.UserPos > 1 && !IsExcludedName(state.SysName)) {
    prog.UtilErrorArmed = true;
    const std::string minutes = CenterInField(state.MinutesUsed, 3);
    WriteLine(prog, bulletin_lines::LogOffLine(FitField(state.TimeOff, 5), minutes));
    WriteLine(prog, bulletin_lines::LogOffRule());
  }
}

}  // namespace nodlog
