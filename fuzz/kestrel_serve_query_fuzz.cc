// kestrel serve's own parsing of a request: the query of a route (its numbers and dates) and
// the --listen address. What a query gives is within its bounds, and a query written back from
// what was read reads the same.
#include <sys/socket.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_board.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/serve/listen_address.h"
#include "kestrel/serve/request_query.h"

namespace {

std::string Encoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nodlog::fuzz::Require;
  namespace serve = nodlog::kestrel::serve;
  const std::string text(nodlog::fuzz::AsText(data, size));
  const std::vector<std::string_view> keys = {"last", "node", "since", "until"};

  serve::RequestQuery query;
  std::string error;
  if (serve::ParseRequestQuery(text, keys, query, error)) {
    Require(text.size() <= serve::kMaxQueryBytes, "a query over the limit is taken");
    Require(query.pairs.size() <= serve::kMaxQueryPairs, "more pairs than the limit are taken");
    std::string again_text;
    for (const auto& [key, value] : query.pairs) {
      for (char c : value) Require(c >= 0x20 && c <= 0x7E, "a value holds a control byte");
      again_text += (again_text.empty() ? "" : "&") + Encoded(key) + "=" + Encoded(value);
    }
    serve::RequestQuery again;
    if (again_text.size() <= serve::kMaxQueryBytes) {
      Require(serve::ParseRequestQuery(again_text, keys, again, error),
              "the query written back is refused: " + error);
      Require(again.pairs == query.pairs, "the query written back reads differently");
    }
    serve::CallsQuery history;
    if (serve::TakeCallsQuery(query, 1000, history, error)) {
      Require(!history.node || (*history.node >= 1 && *history.node <= nodlog::kestrel::kMaxNodes),
              "a node out of range is taken");
      Require(!history.last || (*history.last >= 1 && *history.last <= 1000),
              "a count out of range is taken");
      Require(!history.since || !history.until || *history.since <= *history.until,
              "since after until is taken");
      for (const auto& day : {history.since, history.until}) {
        if (day) {
          Require(nodlog::kestrel::ParseCallDate(nodlog::kestrel::IsoDate(*day)) == day,
                  "a day taken does not read back");
        }
      }
    }
  } else {
    Require(!error.empty(), "a query is refused without a reason");
  }

  sockaddr_storage address{};
  if (serve::ParseListenAddress(text, address, error)) {
    Require(address.ss_family == AF_INET || address.ss_family == AF_INET6,
            "an address of no family is taken");
  }
  return 0;
}
