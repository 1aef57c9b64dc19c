// kestrel show.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kestrel/bulletin_view.h"
#include "kestrel/commands.h"

namespace nodlog::kestrel {
namespace {

// Why the bytes are not a bulletin that can be shown, or empty.
std::string BulletinFault(std::string_view bytes) {
  if (bytes.size() <= 2) {
    return "holds " + std::to_string(bytes.size()) +
           " bytes, no bulletin (the next run starts it afresh)";
  }
  size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) {
    return "holds a NUL byte at offset " + std::to_string(nul) + ": not a bulletin text";
  }
  if (bytes.back() != '\n' && bytes.back() != '\r') {
    return "ends inside a line: the file is cut short";
  }
  return "";
}

}  // namespace

int RunShow(const std::string& bulletin, const std::optional<std::string>& html_path, bool color,
            std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::exists(bulletin, ec)) {
    err << "kestrel show: " << bulletin << ": not found\n";
    return 1;
  }
  std::ifstream in(bulletin, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  if (!in || std::filesystem::is_directory(bulletin, ec)) {
    err << "kestrel show: " << bulletin << ": cannot be read\n";
    return 1;
  }
  std::string bytes = s.str();
  if (std::string fault = BulletinFault(bytes); !fault.empty()) {
    err << "kestrel show: " << bulletin << ": " << fault << "\n";
    return 1;
  }
  BulletinView view = RenderBulletin(bytes);
  if (!html_path) {
    out << ViewToAnsi(view, color);
    return out.good() ? 0 : 1;
  }
  std::filesystem::path target(*html_path);
  std::filesystem::path temp = target;
  temp += ".tmp";
  {
    std::ofstream page(temp, std::ios::binary | std::ios::trunc);
    page << ViewToHtml(view, std::filesystem::path(bulletin).filename().string());
    if (!page.flush()) {
      page.close();
      std::filesystem::remove(temp, ec);
      err << "kestrel show: " << *html_path << ": cannot be written\n";
      return 1;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    err << "kestrel show: " << *html_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace nodlog::kestrel
