#ifndef NODLOG_TOOLS_RELAY_RELAY_CONFIG_H_
#define NODLOG_TOOLS_RELAY_RELAY_CONFIG_H_

// The relay's settings: from its configuration file (TOML, /etc/nodlog/relay.toml for the
// service) and its command line. A DOS path in the file is written as a TOML literal string
// ('C:\KESTREL'), which keeps every backslash as it stands.
//
//   spool = '/srv/bbs/c/NODLOG/SPOOL'   the spool directory (a host path)
//   user = 'bbs'                        the board's owner, whom the relay serves as
//   home = 'C:\KESTREL'                 nodlog's KESTREL
//   hide = 'SYSOP'                      nodlog's KESTREL_HIDE (optional)
//   nodlog = '/usr/bin/nodlog'          the program run for each event (optional)
//   callers_bulletin = 'C:\PCB\BLT\LASTCALL.BLT'  written by `kestrel callers --bulletin` after
//                                       each answered event (optional)
//   kestrel = '/usr/bin/kestrel'        the kestrel run for it (optional)
//   [drives]
//   C = '/srv/bbs/c'                    nodlog's KESTREL_DRIVE_C, one key a drive

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nodlog::relay {

struct RelaySettings {
  std::string spool;
  std::optional<std::string> user;
  std::optional<std::string> home;
  std::optional<std::string> hide;
  std::map<char, std::string> drives;  // upper-case letter -> host directory
  std::string nodlog;                  // empty: the nodlog beside the relay
  std::optional<std::string> callers_bulletin;
  std::string kestrel;  // empty: the kestrel beside the relay
  bool from_file = false;
};

// Reads the configuration file at `path`. Throws RelayError ("PATH:LINE: what") for a file
// that cannot be read or parsed, an unknown key, a value of the wrong type, a path that is
// not absolute where a host path is asked for, or a control character in a value.
RelaySettings ReadRelayConfig(const std::string& path);

// The environment of each nodlog run: `inherited` as it is when the settings come from no
// file; else `inherited` without its KESTREL variables, then those of the settings.
std::vector<std::string> NodlogEnvironment(const RelaySettings& settings,
                                           const std::vector<std::string>& inherited);

// What an environment hands to nodlog, for the relay's first log line:
// "home directory C:\KESTREL, drives C: /srv/bbs/c" ("home directory not set (no KESTREL)",
// "no drives").
std::string DescribeNodlogEnvironment(const std::vector<std::string>& environment);

}  // namespace nodlog::relay

#endif  // NODLOG_TOOLS_RELAY_RELAY_CONFIG_H_
