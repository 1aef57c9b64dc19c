// kestrel show.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

bool ColorWanted(const std::string& when) {
  if (when == "always") return true;
  if (when == "never") return false;
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && std::string(term) != "dumb";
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

void AddShowCommand(CLI::App& app, Invocation& inv) {
  struct Options {
    std::string bulletin, html, color = "auto";
  };
  auto o = std::make_shared<Options>();
  auto* show = app.add_subcommand("show", "show a bulletin as callers see it");
  show->add_option("FILE", o->bulletin, "the bulletin (WhoN.BLT)")->required();
  auto* html = show->add_option("--html", o->html, "write a standalone HTML page instead");
  show->add_option("--color", o->color, "ANSI colours: auto, always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  show->callback([o, html, &inv] {
    std::optional<std::string> html_path;
    if (html->count() > 0) html_path = o->html;
    inv.status = RunShow(o->bulletin, html_path, ColorWanted(o->color), inv.out, inv.err);
  });
}

}  // namespace nodlog::kestrel
