#include "kestrel/views/last_callers_bulletin.h"

#include "records/bulletin_format.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

// Who<node>.BLT's caller line with the speed one wider for a suffix such as "14400E", and the
// node where that has the security level.
constexpr bulletin_lines::CallerTail kNodeColumn{.speed = 6, .gap = 1, .last = 5};

}  // namespace

std::string LastCallersBulletin(const std::vector<Call>& calls) {
  std::vector<std::string> lines = {
      bulletin_lines::HeaderTop(0, 1),
      bulletin_lines::HeaderTitle("the board's last callers, newest first"),
      bulletin_lines::HeaderTop(0, 3),
      bulletin_lines::HeaderTop(0, 4),
      bulletin_lines::HeaderCaption("Last Callers, All Nodes"),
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
    lines.push_back(bulletin_lines::CallerLine(c.name, c.city, c.time_on, c.SpeedShown(),
                                               std::to_string(c.node), kNodeColumn));
    if (!c.time_off.empty()) {
      std::string minutes = c.minutes < 0 ? "" : std::to_string(c.minutes);
      lines.push_back(
          bulletin_lines::LogOffLine(FitField(c.time_off, 5), CenterInField(minutes, 3)));
      lines.push_back(bulletin_lines::LogOffRule());
    }
  }
  std::string text;
  for (const std::string& line : lines) text.append(line).append(kBulletinLineEnd);
  return text;
}

}  // namespace nodlog::kestrel
