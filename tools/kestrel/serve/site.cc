/*
 * Answers a request by its path with a page, an asset or JSON. Answer picks the route; the
 * handlers parse their query first, then fetch their content from the feed's current snapshot or
 * from a callback in Sources, and wrap it with Page or Json. A refused query becomes a 400, and a
 * source that throws Unavailable becomes a 503, as HTML or JSON to suit the route. The handlers
 * are const and keep nothing between requests.
 */
#include "kestrel/serve/site.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "kestrel/reading/package_config.h"
#include "kestrel/serve/request_query.h"
#include "kestrel/serve/site_assets.h"
#include "kestrel/views/html_page.h"

namespace nodlog::kestrel::serve {
namespace {

// The calls /api/callers lists unless asked, and the most it lists.
constexpr size_t kCallsListed = 20;
constexpr size_t kMostCallsServed = 1000;
// A page without its script loads itself again this often.
constexpr int kReloadSeconds = 30;

Response Json(int status, std::string body) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  r.body = std::move(body);
  return r;
}

// Building the body through the JSON library escapes the quotes that a message may hold, such as
// those around a refused key. A 503 tells the client to try again after 5 seconds.
Response JsonProblem(int status, const std::string& text) {
  Response r = Json(status, nlohmann::json{{"error", text}}.dump() + "\n");
  if (status == 503) r.headers.emplace_back("Retry-After", "5");
  return r;
}

}  // namespace

// The feed and the sources are kept by reference, so both must outlive the Site. The title is
// stored unescaped; Page escapes it.
Site::Site(const BoardFeed& feed, const Sources& sources, std::string title)
    : feed_(feed), sources_(sources), title_(std::move(title)) {}

Response Site::Answer(std::string_view path, std::string_view query) const {
  // The assets are answered before any query is parsed, so a query on them is ignored.
  if (path == "/kestrel.css" || path == "/kestrel.js") {
    Response r;
    r.live = false;
    if (path == "/kestrel.css") {
      r.content_type = "text/css; charset=utf-8";
      r.body = StyleSheet();
    } else {
      r.content_type = "text/javascript; charset=utf-8";
      r.body = std::string(kScript);
    }
    return r;
  }
  if (path == "/stats") return Stats(query);
  if (path == "/bulletin") return Bulletin(query);
  if (path == "/api/callers") return CallersApi(query);
  RequestQuery none;
  std::string error;
  // The path is settled before the query, so an unknown path gives 404 even when its query is
  // malformed too.
  const bool known = path == "/" || path == "/api/who";
  if (!known) return Problem(404, "Not found", "There is no such page here.");
  // With no keys allowed, "/?x=1" is a 400, while a bare "/?" still passes as an empty query.
  if (!ParseRequestQuery(query, {}, none, error)) {
    return path == "/" ? Problem(400, "Bad request", error) : JsonProblem(400, error);
  }
  return path == "/" ? Front() : WhoApi();
}

// Puts `heading` and `body` into the page as they stand, so a caller must hand in finished HTML;
// only the title is escaped here.
std::string Site::Page(const std::string& heading, const std::string& body, bool live) const {
  const std::string full = (title_.empty() ? "" : HtmlEscape(title_) + ": ") + heading;
  std::string nav = "<nav><a href=\"/\">Who is on line</a><a href=\"/stats\">Statistics</a>";
  // The links follow the feed's node count: 3 nodes give links 1 to 3, and 0 leaves out the
  // "Bulletins:" label as well.
  const int nodes = feed_.Current().nodes;
  if (nodes > 0) {
    nav += "Bulletins:";
    for (int n = 1; n <= nodes; ++n) {
      nav += " <a href=\"/bulletin?node=" + std::to_string(n) + "\">" + std::to_string(n) + "</a>";
    }
  }
  nav += "</nav>\n";
  // The timed reload sits in <noscript>, so it applies only where scripts are off; elsewhere the
  // script updates the page from the event stream.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + full +
         "</title>\n<link rel=\"stylesheet\" href=\"/kestrel.css\">\n" +
         (live ? "<script src=\"/kestrel.js\" defer></script>\n<noscript><meta "
                 "http-equiv=\"refresh\" content=\"" +
                     std::to_string(kReloadSeconds) + "\"></noscript>\n"
               : "") +
         "</head>\n<body>\n" + nav + "<h1>" + full + "</h1>\n" + body + "</body>\n</html>\n";
}

Response Site::Problem(int status, const std::string& heading, const std::string& text) const {
  Response r;
  r.status = status;
  // Escaped because the text can quote a key taken from the request.
  r.body = Page(heading, "<p class=\"unreadable\">" + HtmlEscape(text) + "</p>\n", false);
  if (status == 503) r.headers.emplace_back("Retry-After", "5");
  return r;
}

Response Site::Front() const {
  Response r;
  // kScript finds these two elements by the ids "board" and "live", and replaces the whole content
  // of the first with each event, so the ids must match the script.
  r.body = Page("The board now",
                "<div id=\"board\">\n" + feed_.Current().board_html +
                    "</div>\n<p id=\"live\" class=\"made\">This page loads itself again every " +
                    std::to_string(kReloadSeconds) + " seconds.</p>\n",
                true);
  return r;
}

Response Site::Stats(std::string_view raw_query) const {
  RequestQuery query;
  CallsQuery calls;
  std::string error;
  if (!ParseRequestQuery(raw_query, {"since", "until", "node"}, query, error) ||
      !TakeCallsQuery(query, 0, calls, error)) {
    return Problem(400, "Bad request", error);
  }
  // The form shows the request's own values again, so they are escaped before they go into the
  // attributes.
  const auto field = [&query](std::string_view key) {
    return HtmlEscape(query.Get(key).value_or(""));
  };
  const std::string form =
      "<form action=\"/stats\" method=\"get\"><label>From <input type=\"date\" name=\"since\" "
      "value=\"" +
      field("since") + "\"></label> <label>to <input type=\"date\" name=\"until\" value=\"" +
      field("until") + "\"></label> <button type=\"submit\">Show</button></form>\n";
  // stats_html runs while the page is being put together, so when it throws, no half-built page is
  // sent and the 503 page takes its place.
  try {
    Response r;
    r.body = Page("The board at a glance", form + sources_.stats_html(calls), false);
    return r;
  } catch (const Unavailable& e) {
    return Problem(503, "The board at a glance",
                   "The board cannot be read right now: " + e.why + ".");
  }
}

Response Site::Bulletin(std::string_view raw_query) const {
  RequestQuery query;
  std::string error;
  if (!ParseRequestQuery(raw_query, {"node"}, query, error)) {
    return Problem(400, "Bad request", error);
  }
  const auto node_text = query.Get("node");
  // A missing, empty, non-numeric or out-of-range node all end as nullopt and share one 400.
  const auto node = node_text ? ParseQueryNumber(*node_text, 1, kMaxNodes) : std::nullopt;
  if (!node) return Problem(400, "Bad request", "node must be a node number");
  const std::string heading = "Node " + std::to_string(*node) + "'s bulletin";
  try {
    Response r;
    std::string page = Page(heading, sources_.bulletin_html(static_cast<int>(*node)), false);
    const std::string body = "<body>";
    // The first "<body>" is the tag itself, since the board's title that stands before it is
    // escaped; the class switches the page to the dark bulletin rules of the style sheet.
    page.replace(page.find(body), body.size(), "<body class=\"bulletin\">");
    r.body = std::move(page);
    return r;
  } catch (const Unavailable& e) {
    return Problem(503, heading, "The bulletin cannot be shown right now: " + e.why + ".");
  }
}

Response Site::WhoApi() const {
  // One snapshot serves the whole answer, so the readable flag, the reason and the JSON belong
  // together even if the board changes meanwhile.
  const BoardSnapshot now = feed_.Current();
  if (!now.readable) return JsonProblem(503, now.why);
  return Json(200, now.who_json);
}

Response Site::CallersApi(std::string_view raw_query) const {
  RequestQuery query;
  CallsQuery calls;
  // Set before the query is taken, which overwrites it only for a value that is given: "last="
  // still lists 20.
  calls.last = kCallsListed;
  std::string error;
  if (!ParseRequestQuery(raw_query, {"last", "node", "since", "until"}, query, error) ||
      !TakeCallsQuery(query, kMostCallsServed, calls, error)) {
    return JsonProblem(400, error);
  }
  std::string objects;
  try {
    objects = sources_.calls_json(calls);
  } catch (const Unavailable& e) {
    return JsonProblem(503, e.why);
  }
  // `callers --json` gives an object a line: here they are one array.
  std::string body = "[";
  // A body longer than the opening "[" already holds an object and needs a comma: lines A and B
  // give "[\nA,\nB\n]", and no lines give "[\n]", still a valid array.
  std::istringstream lines(objects);
  for (std::string line; std::getline(lines, line);) {
    body += (body.size() > 1 ? ",\n" : "\n") + line;
  }
  return Json(200, body + "\n]\n");
}

}  // namespace nodlog::kestrel::serve
