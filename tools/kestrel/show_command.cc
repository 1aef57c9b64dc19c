// kestrel show.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kestrel/bulletin_view.h"
#include "kestrel/commands.h"
#include "kestrel/host_access.h"

namespace nodlog::kestrel {
namespace {

// Why the scanned bytes are not a bulletin that can be shown, or empty.
std::string BulletinFault(const BulletinScan& scan) {
  if (scan.size <= 2) {
    return "holds " + std::to_string(scan.size) +
           " bytes, no bulletin (the next run starts it afresh)";
  }
  if (scan.first_nul) {
    return "holds a NUL byte at offset " + std::to_string(*scan.first_nul) +
           ": not a bulletin text";
  }
  if (scan.last != '\n' && scan.last != '\r') return "ends inside a line: the file is cut short";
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
  // Checked before the open, which would wait for good on a FIFO.
  if (std::string fault = RegularFileFault(bulletin); !fault.empty()) {
    err << "kestrel show: " << bulletin << ": " << fault << "\n";
    return kExitNotDone;
  }
  std::ifstream in(bulletin, std::ios::binary);
  BulletinScan scan = ScanBulletin(in);
  if (in.bad() || !in.is_open()) {
    err << "kestrel show: " << bulletin << ": cannot be read\n";
    return kExitNotDone;
  }
  if (std::string fault = BulletinFault(scan); !fault.empty()) {
    err << "kestrel show: " << bulletin << ": " << fault << "\n";
    return kExitNotDone;
  }
  if (!html_path) {
    AnsiWriter writer(out, color);
    RenderBulletin(in, scan, writer);
    return out.good() ? kExitDone : kExitNotDone;
  }
  std::error_code ec;
  std::filesystem::path target(*html_path);
  std::filesystem::path temp = target;
  temp += ".tmp";
  {
    std::ofstream page(temp, std::ios::binary | std::ios::trunc);
    HtmlWriter writer(page, std::filesystem::path(bulletin).filename().string());
    RenderBulletin(in, scan, writer);
    writer.Finish();
    if (!page.flush()) {
      page.close();
      std::filesystem::remove(temp, ec);
      err << "kestrel show: " << *html_path << ": cannot be written\n";
      return kExitNotDone;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    err << "kestrel show: " << *html_path << ": cannot be written\n";
    return kExitNotDone;
  }
  return kExitDone;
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
