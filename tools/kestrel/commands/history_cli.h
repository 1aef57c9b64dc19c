#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_CLI_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_CLI_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/commands/call_history.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace nodlog::kestrel {

// The options of `kestrel callers` and `kestrel stats`, bound to storage that outlives `app`.

// A day as ParseDateOption reads it, refused otherwise.
void AddDateOption(CLI::App& command, const std::string& name, std::optional<CallDate>& date,
                   const std::string& what);
// --node, --hide and --sysop.
void AddQueryOptions(CLI::App& command, HistoryQuery& query);
// --html FILE.
CLI::Option* AddHtmlOption(CLI::App& command, std::optional<std::string>& path,
                           const std::string& what);
// --title TEXT: the board's name on the pages.
void AddTitleOption(CLI::App& command, std::optional<std::string>& title);
// Throws the command-line error of a --since after --until.
void CheckDateRange(const HistoryQuery& query);

// The board's name for the pages: `title` when given, else KESTREL_TITLE of `environment`
// when set and not empty; empty otherwise.
std::string BoardTitle(const std::optional<std::string>& title,
                       const std::vector<std::string>& environment);

// Refuses any text of `option` but a whole number from 1 to `most`, in at most as many
// digits as `most` has, saying `complaint(text)`.
void CheckWholeNumber(CLI::Option& option, size_t most,
                      const std::function<std::string(const std::string& text)>& complaint);

// The longest reload interval --refresh takes: a day.
inline constexpr int kMaxRefreshSeconds = 86400;
// --refresh SECONDS, which needs `html`.
void AddRefreshOption(CLI::App& command, std::optional<int>& seconds, CLI::Option* html);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_CLI_H_
