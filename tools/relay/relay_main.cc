// nodlog-relay: runs nodlog for the events of nodes that can only share files (a DOS
// emulator without a way to start host programs), through a spool directory.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kestrel/reading/quiet_platform.h"
#include "records/package_names.h"
#include "relay/relay.h"
#include "relay/relay_config.h"
#include "support/files.h"

extern char** environ;

namespace {

constexpr int kExitSpool = 1;     // the spool cannot be served (missing, another relay)
constexpr int kExitSettings = 2;  // bad arguments or settings: a restart would not help

nodlog::relay::Relay* g_relay = nullptr;

void OnStopSignal(int /*signal*/) {
  if (g_relay != nullptr) g_relay->Stop();
}

constexpr const char* kUsage =
    "Usage: nodlog-relay --config FILE [--nodlog PROGRAM] [--user NAME]\n"
    "       nodlog-relay [--nodlog PROGRAM] [--user NAME] SPOOL_DIR\n"
    "Runs nodlog for each event that a node's batch step leaves in the spool directory and\n"
    "answers it there. With --config (the service's /etc/nodlog/relay.toml) the file names\n"
    "the spool, the user, nodlog's home directory and drives; without it nodlog gets the\n"
    "relay's own environment (KESTREL, KESTREL_DRIVE_X, ...). PROGRAM is the nodlog beside\n"
    "this program unless given. Started as root it serves as the user NAME (user in the\n"
    "file), and as root only with --user root. SIGTERM or SIGINT ends it once the runs\n"
    "under way are answered.\n";

// The program `name` in the directory of this one.
std::string BesideThisProgram(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "/usr/bin/" + name : (self.parent_path() / name).string();
}

void LogLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Serves as the user the settings name: as root, becomes that user; as another user, only
// when it is that one. Without a name only a user other than root serves. Returns the error
// line, or empty.
std::string TakeUser(const std::optional<std::string>& user, std::string& name) {
  const uid_t uid = geteuid();
  if (!user) {
    if (uid == 0) {
      return "runs as root: name the board's owner (user = 'bbs' in the configuration file, "
             "--user bbs), or user = 'root' to serve as root";
    }
    const passwd* pw = getpwuid(uid);
    name = pw != nullptr ? pw->pw_name : std::to_string(uid);
    return "";
  }
  name = *user;
  errno = 0;
  const passwd* pw = getpwnam(user->c_str());
  if (pw == nullptr) return "no user " + *user + " on this host";
  if (pw->pw_uid == uid) return "";
  if (uid != 0) {
    const passwd* self = getpwuid(uid);
    return "runs as " + (self != nullptr ? std::string(self->pw_name) : std::to_string(uid)) +
           ", not as the user " + *user + " it is to serve as";
  }
  const gid_t gid = pw->pw_gid;
  const uid_t target = pw->pw_uid;
  if (initgroups(user->c_str(), gid) != 0 || setgid(gid) != 0 || setuid(target) != 0) {
    return "cannot become the user " + *user + ": " + std::strerror(errno);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (a service's LimitFSIZE) makes a write fail with EFBIG, which is
  // reported, rather than kill the relay in the middle of a spool file.
  signal(SIGXFSZ, SIG_IGN);
  std::string nodlog;
  std::string spool;
  std::string config;
  std::optional<std::string> user;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("nodlog-relay %s\n", NODLOG_RELAY_VERSION);
      return 0;
    }
    if (arg == "--nodlog" && i + 1 < argc) {
      nodlog = argv[++i];
    } else if (arg == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (arg == "--user" && i + 1 < argc) {
      user = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && spool.empty() && config.empty()) {
      spool = arg;
    } else {
      std::fprintf(stderr, "nodlog-relay: unexpected argument: %s\n%s", argv[i], kUsage);
      return kExitSettings;
    }
  }
  if (spool.empty() == config.empty()) {
    std::fputs(kUsage, stderr);
    return kExitSettings;
  }
  std::vector<std::string> inherited;
  for (char** e = environ; *e != nullptr; ++e) inherited.emplace_back(*e);

  try {
    nodlog::relay::RelaySettings settings;
    if (!config.empty()) {
      settings = nodlog::relay::ReadRelayConfig(config);
    } else {
      settings.spool = spool;
    }
    if (user) settings.user = user;
    if (!nodlog.empty()) settings.nodlog = nodlog;
    if (settings.nodlog.empty()) settings.nodlog = BesideThisProgram("nodlog");
    const std::vector<std::string> environment =
        nodlog::relay::NodlogEnvironment(settings, inherited);
    LogLine("nodlog-relay: nodlog gets " + nodlog::relay::DescribeNodlogEnvironment(environment) +
            "; spool " + settings.spool + ", nodlog " + settings.nodlog);

    std::string serving_as;
    if (const std::string why = TakeUser(settings.user, serving_as); !why.empty()) {
      LogLine("nodlog-relay: " + why + "; not starting");
      return kExitSettings;
    }
    if (access(settings.nodlog.c_str(), X_OK) != 0) {
      LogLine("nodlog-relay: cannot run " + settings.nodlog + ": " + std::strerror(errno));
      return kExitSettings;
    }
    std::vector<std::string> after_answer;
    if (settings.callers_bulletin) {
      const std::string kestrel =
          settings.kestrel.empty() ? BesideThisProgram("kestrel") : settings.kestrel;
      if (access(kestrel.c_str(), X_OK) != 0) {
        LogLine("nodlog-relay: cannot run " + kestrel + ": " + std::strerror(errno));
        return kExitSettings;
      }
      after_answer = {kestrel, "callers", "--bulletin", *settings.callers_bulletin};
    }
    nodlog::relay::Relay relay(
        {settings.spool, settings.nodlog, environment, LogLine, after_answer});
    g_relay = &relay;
    // A home directory or drive that nodlog cannot use shows here, not on the nodes' screens.
    {
      std::error_code ec;
      const std::string cwd = std::filesystem::current_path(ec).string();
      nodlog::kestrel::QuietPlatform platform(environment, cwd);
      const nodlog::HomeDirSearch home = nodlog::kestrel::BoardHomeDir(platform);
      const std::string options = home.HomeDir + nodlog::package_file::kOptions;
      if (!nodlog::FileExists(platform, options)) {
        LogLine("nodlog-relay: " + std::string(nodlog::package_file::kOptions) + " not found in " +
                (home.HomeDir.empty() ? "the working directory " + cwd : home.HomeDir) +
                " through the drives above: nodlog would fail every event; not starting");
        return kExitSettings;
      }
    }

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    LogLine("nodlog-relay: serving " + settings.spool + " as " + serving_as +
            (after_answer.empty() ? ""
                                  : "; after each answer: kestrel callers --bulletin " +
                                        *settings.callers_bulletin));
    relay.Serve();
    g_relay = nullptr;
  } catch (const nodlog::relay::RelayError& e) {
    g_relay = nullptr;
    LogLine(std::string("nodlog-relay: ") + e.what());
    return config.empty() || std::string_view(e.what()).rfind(config, 0) != 0 ? kExitSpool
                                                                              : kExitSettings;
  }
  return 0;
}
