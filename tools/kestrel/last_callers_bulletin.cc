#include "kestrel/last_callers_bulletin.h"

#include "kestrel/commands.h"
#include "kestrel/whole_file.h"
#include "support/strings.h"
#include "wholog/bulletin.h"

namespace nodlog::kestrel {
namespace {

const char* const kLineEnd = "\r\n";
// The columns inside the box.
constexpr size_t kBoxInside = 77;

// The caption centred in the box, as the nodes' "Who Called Node N" stands.
std::string Caption(std::string_view caption) {
  return bulletin_lines::BoxRow("@X0F" + std::string((kBoxInside - caption.size()) / 2, ' ') +
                                std::string(caption)) +
         "@X04";
}

// What stands in place of the log-off line of a call the log has not ended: under the
// caller line, where "Time off" would be, so that each call is a block of its own.
std::string NoLogOffLine(const Call& c) {
  const std::string indent(11, ' ');
  return c.end == Call::End::kOnLine
             ? bulletin_lines::BoxRow("@X0A" + indent + "On line now")
             : bulletin_lines::BoxRow("@X07" + indent + "No log-off in the log");
}

// The caller line: the fields of Who<node>.BLT's, the speed one wider for a suffix such as
// "14400E", the node last.
std::string CallerLine(const Call& c) {
  return bulletin_lines::BoxRow(
      "@X0F " + FitField(BulletinSafe(c.name), 25) + FitField(BulletinSafe(c.city), 24) + " " +
      FitField(BulletinSafe(c.time_on), 5) + "   " + FitField(BulletinSafe(c.SpeedShown()), 6) +
      " " + FitField(std::to_string(c.node), 5));
}

}  // namespace

std::string LastCallersBulletin(const std::vector<Call>& calls) {
  std::vector<std::string> lines = {
      bulletin_lines::HeaderTop(0, 1),
      bulletin_lines::HeaderTitle("the board's last callers, newest first"),
      bulletin_lines::HeaderTop(0, 3),
      bulletin_lines::HeaderTop(0, 4),
      Caption("Last Callers, All Nodes"),
      bulletin_lines::HeaderBottom(7),
      bulletin_lines::ColumnHeader(
          " User Name                City, State             Time On  Speed  Node"),
      bulletin_lines::HeaderBottom(9)};
  if (calls.empty())
    lines.push_back(bulletin_lines::BoxRow("@X0F" + std::string(30, ' ') + "No calls yet"));
  const CallDate* day = nullptr;
  for (const Call& c : calls) {
    if (day == nullptr || c.date != *day) {
      day = &c.date;
      lines.push_back(bulletin_lines::DateLine(DateText(c.date)));
      lines.push_back(bulletin_lines::DateRule());
    }
    lines.push_back(CallerLine(c));
    if (!c.time_off.empty()) {
      std::string minutes = c.minutes < 0 ? "" : std::to_string(c.minutes);
      lines.push_back(
          bulletin_lines::LogOffLine(FitField(c.time_off, 5), CenterInField(minutes, 3)));
    } else {
      lines.push_back(NoLogOffLine(c));
    }
    lines.push_back(bulletin_lines::LogOffRule());
  }
  std::string text;
  for (const std::string& line : lines) text += line + kLineEnd;
  return text;
}

void WriteLastCallersBulletin(const std::string& file, const std::vector<Call>& calls,
                              const Invocation& inv) {
  BulletinPlace place;
  try {
    place = ResolveBulletin(file, std::nullopt, inv);
  } catch (CommandError& e) {
    e.text += "; the bulletin is not written";
    throw;
  }
  std::string why;
  if (!WriteFileWhole(place.host, LastCallersBulletin(calls), why)) {
    throw CommandError{place.shown + ": cannot be written (" + why +
                       "); the old bulletin is left as it was"};
  }
}

}  // namespace nodlog::kestrel
