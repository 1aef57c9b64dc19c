/*
 * Splits a raw query into decoded pairs, then reads typed values out of them. ParseRequestQuery
 * comes first and holds the pairs to the keys of the route; TakeCallsQuery then looks up its own
 * keys with Get and converts them as numbers or days. Both return false with a sentence in the
 * error, and their outputs may be partly filled by then, so a caller must not use them after a
 * failure.
 */
#include "kestrel/serve/request_query.h"

#include <algorithm>

#include "kestrel/reading/package_config.h"

namespace nodlog::kestrel::serve {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one key or value; false for a broken escape or a byte outside printable ASCII.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: for "%4" alone, i + 2 equals the size and the escape
      // is broken.
      if (i + 2 >= text.size()) return false;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so "%0A" is refused just like a raw line feed. A byte above 0x7F
    // fails whether char is signed (negative, so below 0x20) or unsigned.
    if (c < 0x20 || c > 0x7E) return false;
    out.push_back(c);
  }
  return true;
}

}  // namespace

std::optional<std::string> RequestQuery::Get(std::string_view key) const {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v.empty() ? std::nullopt : std::optional<std::string>(v);
  }
  return std::nullopt;
}

bool ParseRequestQuery(std::string_view raw, const std::vector<std::string_view>& keys,
                       RequestQuery& query, std::string& error) {
  query.pairs.clear();
  if (raw.size() > kMaxQueryBytes) {
    error = "the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes";
    return false;
  }
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('&', start);
    if (end == std::string_view::npos) end = raw.size();
    const std::string_view pair = raw.substr(start, end - start);
    start = end + 1;
    // Empty parts, as in "last=5&&node=2", are skipped and do not count towards kMaxQueryPairs.
    if (pair.empty()) continue;
    if (query.pairs.size() == kMaxQueryPairs) {
      error = "the query has more than " + std::to_string(kMaxQueryPairs) + " parts";
      return false;
    }
    const size_t equals = pair.find('=');
    std::string key, value;
    // Without a "=", substr(0, npos) takes the whole part as the key and the value stays empty,
    // which Get reports as not given.
    if (!Decode(pair.substr(0, equals), key) ||
        (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), value))) {
      error = "the query holds a broken escape or a byte that is not printable ASCII";
      return false;
    }
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      std::string taken;
      for (std::string_view k : keys) taken += (taken.empty() ? "" : ", ") + std::string(k);
      error = "this page takes " + (taken.empty() ? std::string("no query") : taken) + ", not \"" +
              key + "\"";
      return false;
    }
    // The keys are compared decoded, so "node=1&n%6Fde=2" counts as giving node twice.
    if (std::any_of(query.pairs.begin(), query.pairs.end(),
                    [&key](const auto& p) { return p.first == key; })) {
      error = "\"" + key + "\" is given twice";
      return false;
    }
    query.pairs.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

std::optional<int64_t> ParseQueryNumber(std::string_view text, int64_t least, int64_t most) {
  // Seven digits stay below 10,000,000, so n cannot overflow; a larger `most` could not be reached
  // either.
  constexpr size_t kMostDigits = 7;
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < least || n > most) return std::nullopt;
  return n;
}

bool TakeCallsQuery(const RequestQuery& query, size_t most_last, CallsQuery& history,
                    std::string& error) {
  if (auto node = query.Get("node")) {
    auto n = ParseQueryNumber(*node, 1, kMaxNodes);
    if (!n) {
      error = "node must be a whole number from 1 to " + std::to_string(kMaxNodes);
      return false;
    }
    history.node = static_cast<int>(*n);
  }
  // With most_last 0 the key is left unread here; Stats passes 0 and has "last" refused earlier,
  // by its list of keys.
  if (auto last = query.Get("last"); last && most_last > 0) {
    auto n = ParseQueryNumber(*last, 1, static_cast<int64_t>(most_last));
    if (!n) {
      error = "last must be a whole number from 1 to " + std::to_string(most_last);
      return false;
    }
    history.last = static_cast<size_t>(*n);
  }
  for (auto [key, day] : {std::pair{"since", &history.since}, std::pair{"until", &history.until}}) {
    if (auto text = query.Get(key)) {
      *day = text->size() == 10 ? ParseCallDate(*text) : std::nullopt;
      if (!*day) {
        error = std::string(key) + " must be a day, YYYY-MM-DD or MM-DD-YYYY";
        return false;
      }
    }
  }
  // Equal days pass and ask for that single day.
  if (history.since && history.until && *history.since > *history.until) {
    error = "since is after until";
    return false;
  }
  return true;
}

}  // namespace nodlog::kestrel::serve
