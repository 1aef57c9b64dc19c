#ifndef NODLOG_TOOLS_KESTREL_VIEWS_CALL_ACTIVITY_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_CALL_ACTIVITY_H_

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "kestrel/reading/caller_log_parser.h"

namespace nodlog::kestrel {

// How a call ended: the last way of ending its detail lines say, else what its end line says.
enum Ending : uint8_t {
  kNormalEnd,
  kCarrierLost,
  kInactivity,
  kTimeLimit,
  kAutomaticLogoff,
  kOtherEnd,
  kStillOnLine,
  kNoEnd,
  kEndings
};
Ending EndingOf(Call::End end, const CallActivity& activity);
// For the sysop's files: "normal", "carrier_lost", "inactivity", "time_limit",
// "automatic_logoff", "other", "on_line", "none".
std::string_view EndingKey(Ending ending);
// For a person: "normal log-off", "carrier lost", ...
std::string_view EndingLabel(Ending ending);

// What a call did in four columns, a letter where it did it: U uploaded a file, D downloaded
// one, M left a message or comment, O opened a door ("UDMO"; a blank where not).
std::string ActivityMarks(const CallActivity& activity);
// The same in the three of last-callers bulletins: U, D and M, "-" where not.
std::string BulletinMarks(const CallActivity& activity);
// All of it in words, code page 437, "; " between the parts; empty when the log says nothing.
std::string ActivityText(const CallActivity& activity);
// All of it as a JSON object, texts as Cp437ToText has them; absent numbers are null.
// `for_callers` leaves out the connect line, caller number and security.
nlohmann::ordered_json ActivityJson(const CallActivity& activity, bool for_callers = false);

// The bytes of the batch lines of one way (-1 without one), and the files moved whole that
// way, as the CSV has them: parted by ";".
int64_t BatchBytes(const CallActivity& activity, bool upload);
std::string TransferredFiles(const CallActivity& activity, bool upload);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_CALL_ACTIVITY_H_
