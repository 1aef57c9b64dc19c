// kestrel check: the package files in the home directory, one check each.
#include <string>
#include <vector>

#include "kestrel/checks/board_check.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/package_config.h"
#include "records/bulletin_format.h"
#include "records/message_numbers.h"
#include "records/message_record.h"
#include "records/node_config_record.h"
#include "records/options_record.h"
#include "records/who_record.h"
#include "support/files.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {}  // namespace

// Runs the checks in the order of the table, one method per file, each of which puts its own
// findings in report_ and returns nothing. An empty HomeDir leaves the bare file names, and the
// heading then names working_dir_ instead.
void BoardCheck::PackageFiles() {
  const std::string& home = home_.HomeDir;
  report_.Heading("Package files in " + (home.empty() ? working_dir_ : home));
  struct PackageCheck {
    const char* name;
    void (BoardCheck::*check)(const std::string& dos);
  };
  // A further package file needs a row here and a method of the same signature; the name is both
  // appended to the home directory and the only part of the path the table knows.
  static constexpr PackageCheck kPackageChecks[] = {
      {"Kestrel.opt", &BoardCheck::OptionsFile},
      {"Kestrel.cfg", &BoardCheck::NodeConfigFile},
      {"Kestrel.dat", &BoardCheck::MessageFile},
      {"Who.dat", &BoardCheck::WhoFile},
  };
  // The name is joined on as it stands, so HomeDir has to bring its own closing separator:
  // "C:\NL\" gives "C:\NL\Who.dat".
  for (const PackageCheck& c : kPackageChecks) (this->*c.check)(home + c.name);
}

// Besides reporting, this fills options_ and sets options_usable_, but only when the file is long
// enough to load. If Present gives no host path, both stay untouched.
void BoardCheck::OptionsFile(const std::string& dos) {
  const auto host = Present("Kestrel.opt", dos, "nodlog ends with \"NOT configured\"");
  if (!host) return;
  // A length that cannot be had counts as 0, so the tests below judge it like an empty file.
  const int64_t length = Length(dos).value_or(0);
  std::string bytes = ReadBytes(dos, 1, OptionsRecord::kSize);
  // A short file gives fewer bytes than a record. Zero padding lets Parse work on a full-size
  // buffer before the length has been tested; the verdict below still rests on the real length.
  bytes.resize(OptionsRecord::kSize, '\0');
  const OptionsRecord options = OptionsRecord::Parse(bytes);
  const std::string where = "Kestrel.opt " + ShownPath(dos, *host) + ": " + std::to_string(length);
  if (!OptionsFileLoadable(length)) {
    report_.Fail(where + " bytes, less than one " + std::to_string(OptionsRecord::kSize) +
                 "-byte record: nodlog ends with \"NOT configured\"");
  } else if (!OptionsFileConfigured(length, options.Version)) {
    report_.Fail(where + " bytes, version \"" + Cp437ToText(options.Version) + "\"; it must be " +
                 std::to_string(OptionsRecord::kSize) + " bytes of version \"" +
                 std::string(OptionsRecord::kCurrentVersion) +
                 "\": nodlog stops with \"KestrelKit Not Configured!\"");
  } else {
    report_.Ok(where + " bytes, version \"" + std::string(OptionsRecord::kCurrentVersion) + "\"");
  }
  // Kept apart from the verdict above on purpose of the data: a record of full length but the
  // wrong version has failed there, yet its settings are still stored and shown.
  if (OptionsFileLoadable(length)) {
    options_usable_ = true;
    options_ = options;
    const bool sound = (options.OptionFlags1 & OptionsRecord::kSoundFlag) != 0;
    // The directory is trimmed for display and for the test of its last character, as padding
    // after "C:\BULL\" would otherwise hide the backslash. BulletinPath below gets the field
    // untrimmed.
    const std::string dir = Trim(options.BulletinDir);
    report_.Info(std::string("sound ") + (sound ? "on" : "off") + ", beep frequency " +
                 std::to_string(options.BeepFrequency) + ", bulletin line limit " +
                 std::to_string(options.BulletinMaxLines) + ", bulletin directory \"" + dir + "\"");
    if (options.BulletinMaxLines <= 0) {
      report_.Warn("bulletin line limit " + std::to_string(options.BulletinMaxLines) +
                   ": every log-on starts the bulletin afresh, so it holds its header and one "
                   "call");
    }
    // An empty directory passes, and the emptiness test must come first because back() needs a
    // character. "C:\BULL" fails here, while "C:\BULL\" and "C:/BULL/" pass.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') {
      report_.Fail("bulletin directory \"" + dir +
                   "\" does not end in a backslash: nodlog writes the bulletins as " +
                   BulletinPath(options.BulletinDir, 1) + ", ... (the number glued to the name)");
    }
  }
  // Reached after a failed verdict too, so one run reports both a bad record and a file that
  // cannot be written.
  Writable(dos, *host, "Kestrel.opt", "the start-up opens it for reading and writing", true);
}

// Leaves the number of nodes to check in node_count_, at most kMaxNodes. The count is stored
// before the test for a whole record, so the early return leaves it set from the length as well.
void BoardCheck::NodeConfigFile(const std::string& dos) {
  const auto host =
      Present("Kestrel.cfg", dos, "nodlog creates it empty and ends with \"NOT configured\"");
  if (!host) return;
  const int64_t length = Length(dos).value_or(0);
  node_count_ = NodeConfigRecord::NodeCount(length);
  if (!NodeConfigHasRecord(length)) {
    report_.Fail("Kestrel.cfg " + ShownPath(dos, *host) + ": " + std::to_string(length) +
                 " bytes, not one whole node record: nodlog ends with \"NOT configured\"");
    return;
  }
  report_.Ok("Kestrel.cfg " + ShownPath(dos, *host) + ": " + std::to_string(node_count_) +
             (node_count_ == 1 ? " node" : " nodes"));
  // A partial record at the end is only a warning, because the whole records before it still
  // count.
  if (length % static_cast<int64_t>(NodeConfigRecord::kSize) != 0) {
    report_.Warn("Kestrel.cfg: the bytes after the last whole record are not read");
  }
  // The cap comes after the Ok line, which therefore states the count the file itself gives, while
  // node_count_ ends up as the number of nodes to check.
  if (node_count_ > kMaxNodes) {
    report_.Warn("Kestrel.cfg: node numbers go up to " + std::to_string(kMaxNodes) +
                 ", so the records after that one are never read; nodes 1 to " +
                 std::to_string(kMaxNodes) + " are checked");
    node_count_ = kMaxNodes;
  }
}

void BoardCheck::MessageFile(const std::string& dos) {
  const auto host =
      Present("Kestrel.dat", dos, "nodlog ends with \"KestrelKit Text File Not Found!\"");
  if (!host) return;
  std::vector<int> missing;
  for (int n : message::kShown) {
    // MessageOffset counts from 0 and ReadBytes from 1, hence the added 1, just as OptionsFile
    // passes 1 for the start of its file. Trailing spaces are then stripped, so a blank record and
    // a read that yields nothing both count as empty.
    std::string text =
        ReadBytes(dos, static_cast<int64_t>(MessageOffset(n)) + 1, kMessageRecordSize);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) missing.push_back(n);
  }
  if (missing.empty()) {
    report_.Ok("Kestrel.dat: " + std::to_string(Length(dos).value_or(0)) +
               " bytes, every message the windows show is there");
  } else {
    std::string list;
    for (int n : missing) list += (list.empty() ? "" : ", ") + std::to_string(n);
    // Empty messages only warn, and all their numbers go into one line: 3 and 7 are listed as "3,
    // 7".
    report_.Warn("Kestrel.dat: messages " + list + " are empty: their windows show no text");
  }
  Writable(dos, *host, "Kestrel.dat", "nodlog opens it for reading and writing", true);
}

// Who.dat may be missing: the first run makes it.
void BoardCheck::WhoFile(const std::string& dos) {
  // Host is asked instead of Present, since absence is no fault here. A file already reported as
  // locked ends the check, so the same trouble is not reported again by the steps below.
  const auto host = Host(dos, "Who.dat");
  if (!host || ReportedLocked("Who.dat", dos, *host)) return;
  Writable(dos, *host, "Who.dat", "every run reads and writes its node's record", true);
  // With no file yet there are no records to measure. An existing but empty file goes on and
  // passes, as 0 leaves no remainder.
  if (!ProbeWrite(*host).exists) return;
  const int64_t length = Length(dos).value_or(0);
  if (length % static_cast<int64_t>(WhoRecord::kSize) != 0) {
    report_.Warn("Who.dat: " + std::to_string(length) + " bytes, not whole " +
                 std::to_string(WhoRecord::kSize) + "-byte records");
  }
}

}  // namespace nodlog::kestrel
