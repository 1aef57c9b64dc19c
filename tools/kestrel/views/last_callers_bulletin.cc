#include "kestrel/views/last_callers_bulletin.h"

#include "kestrel/views/call_activity.h"
#include "records/bulletin_format.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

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

// Who<node>.BLT's caller line with the speed one wider for a suffix such as "14400E", and
// where that has the security level the node, then what the call did (BulletinMarks: U
// uploaded, D downloaded, M left a message).
constexpr bulletin_lines::CallerTail kNodeColumn{.speed = 6, .gap = 1, .last = 9};
constexpr size_t kNodeWidth = 5;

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
          " User Name                City, State             Time On  Speed  Node  Did"),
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
    lines.push_back(bulletin_lines::CallerLine(
        c.name, c.city, c.time_on, c.SpeedShown(),
        FitField(std::to_string(c.node), kNodeWidth) + " " + BulletinMarks(c.activity),
        kNodeColumn));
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
  for (const std::string& line : lines) text.append(line).append(kBulletinLineEnd);
  return text;
}

}  // namespace nodlog::kestrel
