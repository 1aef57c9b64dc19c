#include "kestrel/html_page.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/cp437.h"

namespace nodlog::kestrel {

bool WritePageFile(const std::string& path, std::string_view bytes) {
  std::filesystem::path target(path);
  std::filesystem::path temp = target;
  temp += ".tmp";
  std::error_code ec;
  {
    std::ofstream page(temp, std::ios::binary | std::ios::trunc);
    page.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!page.flush()) {
      page.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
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

}  // namespace nodlog::kestrel
