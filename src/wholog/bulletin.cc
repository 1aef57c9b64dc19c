#include "wholog/bulletin.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "records/options_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// Bytes read at a time while counting lines.
constexpr int64_t kCountChunk = int64_t{64} * 1024;

}  // namespace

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
    for (const std::string& line : lines) bytes.append(line).append(kBulletinLineEnd);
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
  // One buffer for every piece, left unfilled until a read fills it.
  const size_t size =
      static_cast<size_t>(std::min<int64_t>(kCountChunk, std::max<int64_t>(length, 1)));
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  for (int64_t position = 1; position <= length;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(kCountChunk, length - position + 1));
    const size_t got = Step(prog, [&] {
      return prog.channels.Get(channel::kBulletin).GetInto(position, {buffer.get(), want});
    });
    if (got == 0) break;  // cut short meanwhile
    counter.Add({buffer.get(), got});
    position += static_cast<int64_t>(got);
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
