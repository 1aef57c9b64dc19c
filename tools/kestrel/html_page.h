#ifndef NODLOG_TOOLS_KESTREL_HTML_PAGE_H_
#define NODLOG_TOOLS_KESTREL_HTML_PAGE_H_

#include <string>
#include <string_view>

namespace nodlog::kestrel {

// Writes `bytes` to the host file `path` whole or not at all: into a temporary file beside
// it, renamed over it once written. False when it cannot be written (nothing is left behind).
bool WritePageFile(const std::string& path, std::string_view bytes);

// UTF-8 text as HTML text and attribute values: <, >, & and " escaped.
std::string HtmlEscape(std::string_view text);
// Code page 437 bytes as HTML text: each byte's screen glyph, escaped.
std::string Cp437ToHtml(std::string_view bytes);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_HTML_PAGE_H_
