#ifndef NODLOG_TOOLS_KESTREL_SERVE_SITE_ASSETS_H_
#define NODLOG_TOOLS_KESTREL_SERVE_SITE_ASSETS_H_

#include <string>
#include <string_view>

namespace nodlog::kestrel::serve {

// The site's one style sheet: the look of the pages that `who --html`, `callers --html`,
// `stats --html` and `show --html` write, as rules of a file (the policy allows no inline
// style).
std::string StyleSheet();

// The site's one script: keeps the first page's tables current from the event stream. The
// page works without it (it reloads itself then).
inline constexpr std::string_view kScript = R"js("use strict";
(function () {
  var board = document.getElementById("board");
  var live = document.getElementById("live");
  if (!board || !window.EventSource) return;
  var source = new EventSource("/events");
  source.addEventListener("board", function (event) {
    board.innerHTML = event.data;
    document.documentElement.dataset.updates =
        String(Number(document.documentElement.dataset.updates || "0") + 1);
  });
  source.onopen = function () {
    live.textContent = "Live: the tables change as callers log on and off.";
    document.documentElement.dataset.live = "open";
  };
  source.onerror = function () {
    live.textContent = "The server cannot be reached: trying again.";
    document.documentElement.dataset.live = "lost";
  };
})();
)js";

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_SITE_ASSETS_H_
