#ifndef NODLOG_TOOLS_KESTREL_SERVE_SOURCES_H_
#define NODLOG_TOOLS_KESTREL_SERVE_SOURCES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/node_status.h"

namespace nodlog::kestrel::serve {

// Which calls a page or the JSON asks for.
struct CallsQuery {
  std::optional<int> node;
  std::optional<CallDate> since, until;
  std::optional<size_t> last;
};

// Why a source cannot give its part now (the board cannot be read): said on the page.
struct Unavailable {
  std::string why;
};

// What the site shows that the commands read and render: the floor of the commands hands
// these in, so that the site shows exactly what `who --json`, `callers --json`, `stats --html`
// and `show --html` give. Each leaves out the sysop and the hidden callers, and throws
// Unavailable when the board cannot be read.
struct Sources {
  // `who --json` for these lines of the board whose home directory is `home`.
  std::function<std::string(const std::vector<NodeLine>& lines, const std::string& home)> who_json;
  // The objects of `callers --json`, a line each.
  std::function<std::string(const CallsQuery& query)> calls_json;
  // The table of `callers --html`, and the lines for the logs that could not be read.
  std::function<std::string(const CallsQuery& query)> calls_html;
  // The charts of `stats --html` below its heading.
  std::function<std::string(const CallsQuery& query)> stats_html;
  // Node `node`'s bulletin as the <pre> of HtmlScreenWriter.
  std::function<std::string(int node)> bulletin_html;
  // The names of --hide and KESTREL_HIDE's, as AsCallersSee takes them.
  std::vector<std::string> hide_keys;
  std::vector<std::string> excluded;
};

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_SOURCES_H_
