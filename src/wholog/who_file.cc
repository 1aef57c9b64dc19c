#include "wholog/who_file.h"

#include <algorithm>
#include <string>

#include "frame/channels.h"
#include "frame/error_trap.h"
#include "records/package_names.h"
#include "support/dates.h"

namespace nodlog {
namespace {

// How long an opener that did not make Who.dat waits for its maker's image to show where
// lengths may lag (past the attribute caches of the network file system clients), and how
// often it looks.
constexpr double kCreatorWaitSeconds = 3.0;
constexpr double kCreatorPollSeconds = 0.05;

}  // namespace

void OpenWhoFile(Program& prog, RunState& state) {
  state.DateChanged = false;
  const std::string path = prog.HomeDir + package_file::kWho;
  Step(prog, [&] {
    prog.channels.Open(channel::kWhoFile, prog.platform, path, FileMode::kBinary,
                       FileAccess::kReadWrite);
  });
  auto who = [&]() -> FileChannel& { return prog.channels.Get(channel::kWhoFile); };
  const int16_t year = Step(prog, [&] { return DateYear(prog.platform.Date()); });

  Step(prog, [&] { who().Guard(); });
  int64_t length = Step(prog, [&] { return who().Length(); });
  const auto short_file = [&] { return length < static_cast<int64_t>(WhoRecord::kSize); };
  // Where a length may lag behind another machine (a network file system's client cache), a
  // short length is no proof: another opener may have made the file and written its image,
  // or be about to. Only the opener that made the file creates at once; another lets the
  // guard go and looks again for a while, and creates only when the file stays short (its
  // maker died first, or it was left short).
  if (short_file() && who().LengthMayLag() && !who().CreatedByOpen()) {
    const double until = prog.platform.Ticks() + kCreatorWaitSeconds * kTicksPerSecond;
    while (short_file() && prog.platform.Ticks() < until) {
      Step(prog, [&] { who().Unguard(); });
      prog.platform.Sleep(kCreatorPollSeconds);
      Step(prog, [&] { who().Guard(); });
      length = Step(prog, [&] { return who().Length(); });
    }
  }
  if (short_file()) {
    // One write for all the records; readers come through the guard, so none sees part.
    const std::string empty = WhoRecord::Empty(year).Serialize();
    std::string image;
    image.reserve(empty.size() * static_cast<size_t>(state.NodeCount));
    for (int h = 1; h <= state.NodeCount; ++h) image += empty;
    Step(prog, [&] { who().Put(WhoRecordPos(1), image); });
  }
  Step(prog, [&] { who().Unguard(); });

  const std::string bytes =
      Step(prog, [&] { return who().Get(WhoRecordPos(prog.NodeNumber), WhoRecord::kSize); });
  state.WhoBeyondEnd = bytes.size() < WhoRecord::kSize;
  state.Who = state.WhoBeyondEnd ? WhoRecord::Empty(year) : WhoRecord::Parse(bytes);
}

void FillWhoRecord(Program& prog, RunState& state) {
  state.Who.CallerSecurity = state.User.UserSecurity;
  state.Who.CallerName = state.User.UserName;
  state.Who.CallerCity = state.User.UserCity;
  state.Who.UserPos = UserPosFor(state.UserPosition);
  const int16_t day = Step(prog, [&] { return DayOfYear(prog.platform, prog.platform.Date()); });
  if (day != state.Who.DayStamp) {
    state.DateChanged = true;
    state.Who.DayStamp = day;
  }
}

void WriteWhoRecord(Program& prog, const RunState& state) {
  const std::string bytes = state.Who.Serialize();
  auto who = [&]() -> FileChannel& { return prog.channels.Get(channel::kWhoFile); };
  if (!state.WhoBeyondEnd) {
    Step(prog, [&] { who().Put(WhoRecordPos(prog.NodeNumber), bytes); });
    return;
  }
  // The write extends the file. The records between its end and the node's (nodes added to
  // Kestrel.cfg since the file was made) are written as the empty records a new file holds,
  // never left as zero bytes. Under the guard, as a creation is: another node extending the
  // file at the same time writes after this one, so neither writes empty records over the
  // other's. A record that lies inside the file is never written over by an extension.
  const int16_t year = Step(prog, [&] { return DateYear(prog.platform.Date()); });
  Step(prog, [&] { who().Guard(); });
  const int64_t length = Step(prog, [&] { return who().Length(); });
  constexpr auto kRecord = static_cast<int64_t>(WhoRecord::kSize);
  // The first record the file does not hold whole; a cut one is written over.
  const int64_t first = std::min<int64_t>(length / kRecord + 1, prog.NodeNumber);
  const std::string empty = WhoRecord::Empty(year).Serialize();
  std::string image;
  image.reserve(static_cast<size_t>(prog.NodeNumber - first + 1) * WhoRecord::kSize);
  for (int64_t h = first; h < prog.NodeNumber; ++h) image += empty;
  image += bytes;
  Step(prog, [&] { who().Put(WhoRecordPos(static_cast<int>(first)), image); });
  Step(prog, [&] { who().Unguard(); });
}

}  // namespace nodlog
