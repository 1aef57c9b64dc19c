#ifndef NODLOG_TOOLS_KESTREL_VIEWS_HTML_PAGE_H_
#define NODLOG_TOOLS_KESTREL_VIEWS_HTML_PAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace nodlog::kestrel {

// Writes `bytes` to the host file `path` whole or not at all: into a temporary file beside
// it, renamed over it once written. False when it cannot be written (nothing is left behind).
bool WritePageFile(const std::string& path, std::string_view bytes);

// `page` with a meta refresh of `seconds` right after its "<head>" line, so that a browser
// loads it again that often; `page` as it is without `seconds`.
std::string WithRefresh(std::string page, std::optional<int> seconds);

// When a page or a screen is made, as it says it: "MM-DD-YYYY HH:MM:SS" of the host's local
// clock.
std::string MadeNow();
// The line that says it: "<p class=\"made\">Made WHEN</p>" and a line end. A page that
// reloads itself shows by it how old what it shows is.
std::string MadeLine(const std::string& when);
// A page as it is written: MadeLine(MadeNow()) right before its "</body>" line, and the
// refresh of `seconds` (WithRefresh).
std::string FinishedPage(std::string page, std::optional<int> seconds);

// A page of one table, as the lists are written: the heading "TITLE: WHAT" (WHAT alone without
// a title) as its title and first line, the lists' style sheet with `extra_css` after it, then
// `table` (HTML).
std::string TablePage(const std::string& title, std::string_view what, std::string_view extra_css,
                      const std::string& table);

// UTF-8 text as HTML text and attribute values: <, >, & and " escaped.
std::string HtmlEscape(std::string_view text);
// Code page 437 bytes as HTML text: each byte's screen glyph, escaped.
std::string Cp437ToHtml(std::string_view bytes);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_VIEWS_HTML_PAGE_H_
