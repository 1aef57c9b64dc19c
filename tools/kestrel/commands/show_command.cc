// kestrel show.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kestrel/commands/commands.h"
#include "kestrel/commands/history_cli.h"
#include "kestrel/reading/board_files.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "kestrel/reading/quiet_platform.h"
#include "kestrel/reading/whole_file.h"
#include "kestrel/views/bulletin_view.h"
#include "platform/ascii_case.h"
#include "records/bulletin_format.h"
#include "records/package_names.h"
#include "support/files.h"

namespace nodlog::kestrel {
namespace {

// Why the scanned bytes are not a bulletin that can be shown, or empty.
std::string BulletinFault(const BulletinScan& scan) {
  // Tested first, so that an empty file is reported by its size and `last` is looked at only when
  // there are bytes. Three bytes are the least that get past.
  if (scan.size <= 2) {
    return "holds " + std::to_string(scan.size) +
           " bytes, no bulletin (the next run starts it afresh)";
  }
  if (scan.first_nul) {
    return "holds a NUL byte at offset " + std::to_string(*scan.first_nul) +
           ": not a bulletin text";
  }
  // Either a CR or an LF counts as the end of the last line.
  if (scan.last != '\n' && scan.last != '\r') return "ends inside a line: the file is cut short";
  return "";
}

bool ColorWanted(const std::string& when) {
  if (when == "always") return true;
  if (when == "never") return false;
  const char* term = std::getenv("TERM");
  // For "auto", colour needs standard output to be a terminal and TERM to be set to something
  // other than "dumb". The null test must precede the comparison, as a std::string cannot be built
  // from null.
  return isatty(STDOUT_FILENO) && term != nullptr && std::string(term) != "dumb";
}

}  // namespace

BulletinPlace ResolveBulletin(const std::string& file, std::optional<int> node,
                              const Invocation& inv) {
  // A host path skips the drive mapping, and `node` is not looked at.
  if (!file.empty() && file.front() == '/') return {file, file};
  const std::string working_dir = inv.WorkingDir();
  QuietPlatform platform(inv.environment, working_dir);
  std::string shown = file;
  if (node) {
    const std::string home_dir = BoardHomeDir(platform).HomeDir;
    const std::string opt = home_dir + package_file::kOptions;
    // Used in messages only: with no home directory known, they name the working directory, while
    // `opt` stays relative.
    const std::string home = home_dir.empty() ? working_dir + "/" : home_dir;
    if (std::string fault = NotAFile(platform.Names(), opt); !fault.empty()) {
      throw CommandError{home + "Kestrel.opt: " + fault};
    }
    std::string bytes;
    // A missing file and a failed read both leave `bytes` empty, so the one size test below
    // catches them together with a file that is too short.
    if (FileExists(platform, opt)) {
      try {
        bytes =
            platform.Open(opt, FileMode::kBinary, FileAccess::kRead)->Get(1, OptionsRecord::kSize);
      } catch (const Failure&) {
        // An unreadable Kestrel.opt is said below, as one that is short.
      }
    }
    // Nothing shorter than a full record may reach Parse. A lock is asked about first, since it
    // would otherwise be reported as a missing or short file.
    if (bytes.size() < OptionsRecord::kSize) {
      if (std::string locked = LockedFault(platform.Names(), opt); !locked.empty()) {
        throw CommandError{home + "Kestrel.opt: " + locked};
      }
      throw CommandError{
          home + "Kestrel.opt: not found or short: no bulletin directory (see \"kestrel check\")"};
    }
    shown = BulletinPath(OptionsRecord::Parse(bytes).BulletinDir, *node);
  }
  // Both ways meet here: the path as given, or the one built from the options record, becomes a
  // host path. `shown` is kept for messages.
  HostNames::Resolution r = platform.Names().Resolve(shown);
  if (r.failure != 0) throw CommandError{shown + ": " + PathFault(shown, r.failure)};
  return {r.host_path, ShownPath(shown, r.host_path)};
}

std::string BulletinScreenHtml(const BulletinPlace& place) {
  if (std::string fault = RegularFileFault(place.host); !fault.empty()) {
    throw CommandError{place.shown + ": " + fault};
  }
  std::ifstream in(place.host, std::ios::binary);
  // The file is read twice through one stream: this pass collects the facts that BulletinFault
  // judges, and RenderBulletin then uses the same stream and scan to draw.
  BulletinScan scan = ScanBulletin(in);
  // Both tests are needed, because a failed open sets only the fail bit and not the bad bit. The
  // fail bit alone would prove nothing, as reading to the end can set it too.
  if (in.bad() || !in.is_open()) throw CommandError{place.shown + ": cannot be read"};
  if (std::string fault = BulletinFault(scan); !fault.empty()) {
    throw CommandError{place.shown + ": " + fault};
  }
  std::string html;
  HtmlScreenWriter writer(html);
  RenderBulletin(in, scan, writer);
  // Must come before `html` is returned, since the writer puts its output into that string.
  writer.Finish();
  return html;
}

void RunShow(const ShowOptions& options, Invocation& inv) {
  const BulletinPlace place = ResolveBulletin(options.file.value_or(""), options.node, inv);
  const std::string& bulletin = place.host;
  const std::string& shown = place.shown;
  // Checked before the open, which would wait for good on a FIFO.
  if (std::string fault = RegularFileFault(bulletin); !fault.empty()) {
    throw CommandError{shown + ": " + fault};
  }
  std::ifstream in(bulletin, std::ios::binary);
  BulletinScan scan = ScanBulletin(in);
  if (in.bad() || !in.is_open()) throw CommandError{shown + ": cannot be read"};
  if (std::string fault = BulletinFault(scan); !fault.empty()) {
    throw CommandError{shown + ": " + fault};
  }
  // Without --html the bulletin goes straight to the output as it is drawn, and nothing is written
  // to disk.
  if (!options.html_path) {
    AnsiWriter writer(inv.out, ColorWanted(options.color));
    RenderBulletin(in, scan, writer);
    // A failed write, such as to a full disk, shows in the exit status alone, as part of the
    // screen may already be out.
    if (!inv.out.good()) inv.status = kExitNotDone;
    return;
  }
  const std::string& html_path = *options.html_path;
  // The page is made whole in memory, then written whole: a run killed on the way leaves
  // the old page, and no temporary file that a later run would not remove.
  std::ostringstream page;
  const std::string name = std::filesystem::path(bulletin).filename().string();
  const std::string title = BoardTitle(options.title, inv.environment);
  // With the title "My Board" the page is headed "My Board: Who1.BLT"; without one, by the file
  // name alone.
  HtmlWriter writer(page, title.empty() ? name : title + ": " + name, options.refresh);
  RenderBulletin(in, scan, writer);
  writer.Finish();
  // Only a finished page gets here: Finish has run before page.str() is taken.
  if (std::string why; !WriteFileWhole(html_path, page.str(), why)) {
    throw CommandError{html_path + ": cannot be written (" + why + ")"};
  }
}

void AddShowOptions(CLI::App& command, ShowOptions& options) {
  // A function sets the field because options.file is optional, and RunShow must be able to tell
  // that it was not given.
  auto* file = command.add_option_function<std::string>(
      "FILE", [&options](const std::string& f) { options.file = f; },
      "the bulletin: a DOS path (C:\\PCB\\BLT\\Who1.BLT) through the drive mapping, or a host "
      "path from /");
  auto* node = command
                   .add_option_function<int>(
                       "--node", [&options](int n) { options.node = n; },
                       "node N's bulletin, as nodlog names it")
                   ->check(CLI::Range(1, kMaxNodes))
                   ->option_text("N")
                   ->excludes(file);
  AddRefreshOption(
      command, options.refresh,
      AddHtmlOption(command, options.html_path, "write a standalone HTML page instead"));
  AddTitleOption(command, options.title);
  command.add_option("--color", options.color, "ANSI colours: auto, always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  // `excludes` above refuses FILE together with --node, and this refuses neither, so RunShow gets
  // exactly one of them.
  command.callback([file, node] {
    if (file->count() == 0 && node->count() == 0) throw CLI::RequiredError("FILE or --node");
  });
}

}  // namespace nodlog::kestrel
