/*
 * Turns the relay's TOML settings file into a RelaySettings, and those settings into the
 * environment that nodlog runs with. ReadRelayConfig walks the file's top-level keys, checking
 * each value as it copies it, and the first fault ends the reading with a RelayError naming the
 * file and, where known, the line. NodlogEnvironment then merges the result with the inherited
 * variables; from_file decides whether it changes them at all. DescribeNodlogEnvironment works
 * from the finished list rather than the settings, so it reports inherited and configured values
 * alike.
 */
#include "relay/relay_config.h"

#include <toml++/toml.h>

#include <string_view>

#include "relay/relay.h"

namespace nodlog::relay {
namespace {

constexpr std::string_view kKestrelPrefix = "KESTREL";

class ConfigReader {
 public:
  explicit ConfigReader(std::string path) : path_(std::move(path)) {}

  [[noreturn]] void Fail(const toml::source_region& where, const std::string& what) const {
    std::string line = path_;
    if (where.begin.line > 0) line += ":" + std::to_string(where.begin.line);
    throw RelayError(line + ": " + what);
  }

  // A string without control bytes; in double quotes a backslash begins an escape, so a DOS
  // path there would hold one or fail to parse.
  std::string Text(const toml::node& n, const std::string& name) const {
    if (!n.is_string()) Fail(n.source(), name + " must be a string in single quotes");
    std::string text = n.as_string()->get();
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass; as a signed char they
    // would be negative and count as below 0x20.
    for (unsigned char c : text) {
      if (c < 0x20 || c == 0x7F) {
        Fail(n.source(), name + " holds a control character: write it in single quotes ('" +
                             "C:\\KESTREL'), where a backslash stays a backslash");
      }
    }
    return text;
  }
  std::string HostPath(const toml::node& n, const std::string& name) const {
    std::string path = Text(n, name);
    if (path.empty() || path[0] != '/') Fail(n.source(), name + " must be a host path from /");
    return path;
  }

  RelaySettings Read() const {
    toml::parse_result parsed = toml::parse_file(path_);
    if (!parsed) {
      const toml::parse_error& e = parsed.error();
      Fail(e.source(), std::string(e.description()));
    }
    const toml::table& top = parsed.table();
    RelaySettings s;
    s.from_file = true;
    for (auto&& [key, node] : top) {
      const std::string k(key.str());
      if (k == "spool") {
        s.spool = HostPath(node, k);
      } else if (k == "user") {
        s.user = Text(node, k);
      } else if (k == "home") {
        s.home = Text(node, k);
      } else if (k == "hide") {
        s.hide = Text(node, k);
      } else if (k == "nodlog") {
        s.nodlog = HostPath(node, k);
      } else if (k == "callers_bulletin") {
        s.callers_bulletin = Text(node, k);
      } else if (k == "kestrel") {
        s.kestrel = HostPath(node, k);
      } else if (k == "drives") {
        if (!node.is_table()) Fail(node.source(), "drives must be a table ([drives])");
        for (auto&& [letter, dir] : *node.as_table()) {
          const std::string_view l = letter.str();
          if (l.size() != 1 || !((l[0] >= 'A' && l[0] <= 'Z') || (l[0] >= 'a' && l[0] <= 'z'))) {
            Fail(letter.source(),
                 "drives: '" + std::string(l) + "' is no drive letter (C = '/srv/bbs/c')");
          }
          // Clearing bit 0x20 makes 'c' (0x63) into 'C' (0x43); this holds only for ASCII letters,
          // which the test above ensures.
          const char upper = static_cast<char>(l[0] & ~0x20);
          // To TOML, c and C are different keys, so the parser accepts both; they meet only here,
          // once folded to one letter.
          if (s.drives.count(upper) != 0) {
            Fail(letter.source(), "drives: " + std::string(1, upper) + " is given twice");
          }
          s.drives[upper] = HostPath(dir, "drives." + std::string(l));
        }
      } else {
        Fail(key.source(), "unknown key '" + k +
                               "' (known: spool, user, home, hide, nodlog, callers_bulletin, "
                               "kestrel, [drives])");
      }
    }
    // HostPath refuses an empty value, so an empty spool here means that the key was absent, and
    // there is no source line to report.
    if (s.spool.empty()) Fail({}, "spool is missing (spool = '/srv/bbs/c/NODLOG/SPOOL')");
    return s;
  }

 private:
  std::string path_;
};

// The character after the prefix must be '=' or '_': KESTREL=x and KESTREL_HIDE=x match,
// KESTRELS=x does not.
bool IsKestrelVariable(std::string_view entry) {
  return entry.substr(0, kKestrelPrefix.size()) == kKestrelPrefix &&
         (entry.size() > kKestrelPrefix.size() &&
          (entry[kKestrelPrefix.size()] == '=' || entry[kKestrelPrefix.size()] == '_'));
}

}  // namespace

RelaySettings ReadRelayConfig(const std::string& path) { return ConfigReader(path).Read(); }

std::vector<std::string> NodlogEnvironment(const RelaySettings& settings,
                                           const std::vector<std::string>& inherited) {
  // With a file, inherited KESTREL variables are dropped even where the file sets nothing in their
  // place, so a drive left out of it does not come back from the caller's environment.
  if (!settings.from_file) return inherited;
  std::vector<std::string> env;
  for (const std::string& e : inherited) {
    if (!IsKestrelVariable(e)) env.push_back(e);
  }
  if (settings.home) env.push_back("KESTREL=" + *settings.home);
  for (const auto& [letter, dir] : settings.drives) {
    env.push_back("KESTREL_DRIVE_" + std::string(1, letter) + "=" + dir);
  }
  if (settings.hide) env.push_back("KESTREL_HIDE=" + *settings.hide);
  return env;
}

std::string DescribeNodlogEnvironment(const std::vector<std::string>& environment) {
  std::string home;
  std::string drives;
  for (const std::string& e : environment) {
    const std::string_view v = e;
    if (v.substr(0, 8) == "KESTREL=" && home.empty()) home = e.substr(8);
    // The prefix is 14 characters, so the letter is at 14, '=' at 15 and the path from 16:
    // KESTREL_DRIVE_C=/srv/bbs/c gives "C: /srv/bbs/c". The size test must come before v[15] is
    // read.
    if (v.substr(0, 14) == "KESTREL_DRIVE_" && v.size() >= 16 && v[15] == '=') {
      drives += (drives.empty() ? "" : ", ") + e.substr(14, 1) + ": " + e.substr(16);
    }
  }
  return (home.empty() ? std::string("home directory not set (no KESTREL)")
                       : "home directory " + home) +
         ", " + (drives.empty() ? std::string("no drives") : "drives " + drives);
}

}  // namespace nodlog::relay
