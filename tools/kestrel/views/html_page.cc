#include "kestrel/views/html_page.h"

#include <ctime>
#include <utility>

#include "kestrel/reading/node_status.h"
#include "kestrel/reading/whole_file.h"
#include "platform/cp437.h"

namespace nodlog::kestrel {

bool WritePageFile(const std::string& path, std::string_view bytes) {
  std::string why;
  return WriteFileWhole(path, bytes, why);
}

std::string WithRefresh(std::string page, std::optional<int> seconds) {
  if (!seconds) return page;
  const std::string head = "<head>\n";
  const size_t at = page.find(head);
  if (at == std::string::npos) return page;
  page.insert(at + head.size(),
              "<meta http-equiv=\"refresh\" content=\"" + std::to_string(*seconds) + "\">\n");
  return page;
}

std::string MadeNow() { return LocalTimeNow("%m-%d-%Y %H:%M:%S"); }

std::string MadeLine(const std::string& when) {
  return "<p class=\"made\">Made " + HtmlEscape(when) + "</p>\n";
}

std::string FinishedPage(std::string page, std::optional<int> seconds) {
  const size_t at = page.rfind("</body>");
  if (at != std::string::npos) page.insert(at, MadeLine(MadeNow()));
  return WithRefresh(std::move(page), seconds);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Cp437ToHtml(std::string_view bytes) { return HtmlEscape(Cp437StringToUtf8(bytes)); }

std::string TablePage(const std::string& title, std::string_view what, std::string_view extra_css,
                      const std::string& table) {
  const std::string heading = (title.empty() ? "" : HtmlEscape(title) + ": ") + std::string(what);
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         heading +
         "</title>\n<style>\n"
         "body { font-family: sans-serif; margin: 1em; }\n"
         "table { border-collapse: collapse; }\n"
         "th, td { padding: 0.2em 0.8em; text-align: left; border-bottom: 1px solid #AAAAAA; "
         "white-space: nowrap; }\n"
         "td.n { text-align: right; }\n" +
         std::string(extra_css) + "</style>\n</head>\n<body>\n<h1>" + heading + "</h1>\n" + table +
         "</body>\n</html>\n";
}

}  // namespace nodlog::kestrel
