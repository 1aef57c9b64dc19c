// kestrel show.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frame/home_dir.h"
#include "kestrel/bulletin_view.h"
#include "kestrel/commands.h"
#include "kestrel/host_access.h"
#include "kestrel/package_config.h"
#include "kestrel/quiet_platform.h"
#include "platform/ascii_case.h"
#include "records/package_names.h"
#include "support/files.h"
#include "wholog/bulletin.h"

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

bool ResolveBulletin(const std::string& file, std::optional<int> node,
                     const std::vector<std::string>& environment, const std::string& working_dir,
                     std::string& host, std::string& shown, std::string& error) {
  if (!file.empty() && file.front() == '/') {
    host = shown = file;
    return true;
  }
  QuietPlatform platform(environment, working_dir);
  shown = file;
  if (node) {
    const std::string home_dir = FindHomeDir(environment, platform).HomeDir;
    const std::string opt = home_dir + package_file::kOptions;
    if (std::string fault = NotAFile(platform.Map(), opt); !fault.empty()) {
      error = (home_dir.empty() ? working_dir + "/" : home_dir) + "Kestrel.opt: " + fault;
      return false;
    }
    std::string bytes;
    if (FileExists(platform, opt)) {
      try {
        bytes =
            platform.Open(opt, FileMode::kBinary, FileAccess::kRead)->Get(1, OptionsRecord::kSize);
      } catch (const Failure&) {
      }
    }
    if (bytes.size() < OptionsRecord::kSize) {
      error = (home_dir.empty() ? working_dir + "/" : home_dir) +
              "Kestrel.opt: not found or short: no bulletin directory (see \"kestrel check\")";
      return false;
    }
    shown = BulletinPath(OptionsRecord::Parse(bytes).BulletinDir, *node);
  }
  PathMap::Resolution r = platform.Map().Resolve(shown);
  if (r.failure != 0) {
    const bool drive = shown.size() >= 2 && shown[1] == ':';
    error = shown + ": " +
            (r.failure == failure::kPathNotFound && drive
                 ? std::string("its drive is not mapped (no KESTREL_DRIVE_") +
                       AsciiUpper(shown[0]) + ")"
                 : "not a usable path (failure " + std::to_string(r.failure) + ")");
    return false;
  }
  host = r.host_path;
  if (host != shown) shown += " (" + host + ")";
  return true;
}

int RunShow(const std::string& bulletin, const std::string& shown,
            const std::optional<std::string>& html_path, bool color, std::ostream& out,
            std::ostream& err) {
  // Checked before the open, which would wait for good on a FIFO.
  if (std::string fault = RegularFileFault(bulletin); !fault.empty()) {
    err << "kestrel show: " << shown << ": " << fault << "\n";
    return kExitNotDone;
  }
  std::ifstream in(bulletin, std::ios::binary);
  BulletinScan scan = ScanBulletin(in);
  if (in.bad() || !in.is_open()) {
    err << "kestrel show: " << shown << ": cannot be read\n";
    return kExitNotDone;
  }
  if (std::string fault = BulletinFault(scan); !fault.empty()) {
    err << "kestrel show: " << shown << ": " << fault << "\n";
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
    int node = 0;
  };
  auto o = std::make_shared<Options>();
  auto* show = app.add_subcommand("show", "show a bulletin as callers see it");
  auto* file = show->add_option(
      "FILE", o->bulletin,
      "the bulletin: a DOS path (C:\\PCB\\BLT\\Who1.BLT) through the drive mapping, or a host "
      "path from /");
  auto* node = show->add_option("--node", o->node, "node N's bulletin, as nodlog names it")
                   ->check(CLI::Range(1, kMaxNodes))
                   ->option_text("N")
                   ->excludes(file);
  auto* html = show->add_option("--html", o->html, "write a standalone HTML page instead");
  show->add_option("--color", o->color, "ANSI colours: auto, always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  show->callback([o, file, node, html, &inv] {
    if (file->count() == 0 && node->count() == 0) throw CLI::RequiredError("FILE or --node");
    std::optional<int> only;
    if (node->count() > 0) only = o->node;
    std::string host, shown, error;
    if (!ResolveBulletin(o->bulletin, only, inv.environment, inv.WorkingDir(), host, shown,
                         error)) {
      inv.err << "kestrel show: " << error << "\n";
      inv.status = kExitNotDone;
      return;
    }
    std::optional<std::string> html_path;
    if (html->count() > 0) html_path = o->html;
    inv.status = RunShow(host, shown, html_path, ColorWanted(o->color), inv.out, inv.err);
  });
}

}  // namespace nodlog::kestrel
