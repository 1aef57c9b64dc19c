#ifndef NODLOG_TOOLS_KESTREL_SERVE_SITE_H_
#define NODLOG_TOOLS_KESTREL_SERVE_SITE_H_

#include <string>
#include <string_view>
#include <vector>

#include "kestrel/serve/board_feed.h"
#include "kestrel/serve/http_server.h"
#include "kestrel/serve/sources.h"

namespace nodlog::kestrel::serve {

// The routes of `kestrel serve`, each a fixed path; nothing of a request's path names a
// file. "/" who is on line and the last callers (live through "/events"), "/stats" the
// statistics, "/bulletin?node=N" a node's bulletin, "/api/who" and "/api/callers" the
// JSON of `who --json` and of `callers --json` (as one array), "/kestrel.css" and
// "/kestrel.js". Any other path is 404; a query a route does not take is 400.
class Site {
 public:
  // `feed` gives the live part, `sources` the pages read on request; `title` is the
  // board's name.
  Site(const BoardFeed& feed, const Sources& sources, std::string title);

  Response Answer(std::string_view path, std::string_view query) const;

  // The path of the event stream, and the name of its events.
  static constexpr std::string_view kEventsPath = "/events";
  static constexpr std::string_view kBoardEvent = "board";

 private:
  Response Front() const;
  Response Stats(std::string_view raw_query) const;
  Response Bulletin(std::string_view raw_query) const;
  Response WhoApi() const;
  Response CallersApi(std::string_view raw_query) const;
  // A page of the site: its heading, and `body` below it.
  std::string Page(const std::string& heading, const std::string& body, bool live) const;
  Response Problem(int status, const std::string& heading, const std::string& text) const;

  const BoardFeed& feed_;
  const Sources& sources_;
  std::string title_;
};

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_SITE_H_
