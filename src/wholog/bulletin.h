#ifndef NODLOG_WHOLOG_BULLETIN_H_
#define NODLOG_WHOLOG_BULLETIN_H_

#include <string_view>

#include "frame/program.h"
#include "records/bulletin_format.h"
#include "wholog/run_state.h"

namespace nodlog {

// Writes the run's lines to the node's bulletin: opens it (created when missing), starts it
// afresh with the header when it holds 2 bytes or less (appended) or, on a log-on, has
// reached BulletinMaxLines lines (deleted first; emptied when it cannot be deleted), the
// date pair on the first log-on of a new day, and the caller line or the log-off pair. A
// last line left without its end is ended first. The header, and each line or pair, is one
// write. The caller line writes the time, speed and security level as the status window
// shows them (StatusTexts). The file stays open on channel::kBulletin.
void WriteBulletin(Program& prog, RunState& state, std::string_view time_text,
                   std::string_view speed_text, std::string_view security_text);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_BULLETIN_H_
