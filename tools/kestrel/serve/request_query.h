#ifndef NODLOG_TOOLS_KESTREL_SERVE_REQUEST_QUERY_H_
#define NODLOG_TOOLS_KESTREL_SERVE_REQUEST_QUERY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel/serve/sources.h"

namespace nodlog::kestrel::serve {

// The query of a request (the text after "?"), the one part of a request that the server
// parses itself: "key=value" pairs joined by "&", a value percent-encoded or with "+" for a
// blank. Every key is one of the route's; none is given twice.
struct RequestQuery {
  std::vector<std::pair<std::string, std::string>> pairs;  // decoded, in order

  // The value of `key`; nothing when it is not given or given empty (as a form sends a
  // field left blank).
  std::optional<std::string> Get(std::string_view key) const;
};

// The longest query taken, and the most pairs.
inline constexpr size_t kMaxQueryBytes = 512;
inline constexpr size_t kMaxQueryPairs = 8;

// Parses `raw` for a route that takes `keys`; false with `error` (a sentence for the 400
// page) for a query that is too long, has too many pairs, a key it does not take or one
// given twice, a broken percent escape, or a decoded byte that is not printable ASCII.
bool ParseRequestQuery(std::string_view raw, const std::vector<std::string_view>& keys,
                       RequestQuery& query, std::string& error);

// A whole number from `least` to `most` in decimal digits alone (no sign, no blank, at most
// 7 digits); nothing otherwise.
std::optional<int64_t> ParseQueryNumber(std::string_view text, int64_t least, int64_t most);

// The calls a route asks for, from the values of `query`: "node" (1 to the most nodes),
// "last" (1 to `most_last`, when `most_last` is not 0), "since" and "until" (a day,
// YYYY-MM-DD or MM-DD-YYYY, since not after until). False with `error` for a value that is
// none of these.
bool TakeCallsQuery(const RequestQuery& query, size_t most_last, CallsQuery& calls,
                    std::string& error);

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_REQUEST_QUERY_H_
