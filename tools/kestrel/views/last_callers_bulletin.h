#ifndef NODLOG_TOOLS_KESTREL_VIEWS_LAST_CALLERS_BULLETIN_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_LAST_CALLERS_BULLETIN_H_

#include <string>
#include <vector>

#include "kestrel/reading/caller_log_parser.h"

namespace nodlog::kestrel {

// The board's last callers as a bulletin for PCBoard to show: code page 437 text with
// @-codes, lines ended by CR LF, in the look of the nodes' own Who<node>.BLT. Its 8-line
// header names no node; then for each day, newest first, a "Calls For" pair and that day's
// calls, newest first: a caller line (name, city, time on, speed, node, and the marks of
// BulletinMarks: U uploaded, D downloaded, M left a message), and for a call
// that ended, the "Time off" and "Min used" line and a rule. The node column stands where
// Who<node>.BLT has the security level, which no caller log holds. Every field is made
// BulletinSafe. With no calls, one row says so.
std::string LastCallersBulletin(const std::vector<Call>& calls);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_LAST_CALLERS_BULLETIN_H_
