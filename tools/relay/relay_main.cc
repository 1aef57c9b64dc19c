// nodlog-relay: runs nodlog for the events of nodes that can only share files (a DOS
// emulator without a way to start host programs), through a spool directory.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "relay/relay.h"

extern char** environ;

namespace {

nodlog::relay::Relay* g_relay = nullptr;

void OnStopSignal(int /*signal*/) {
  if (g_relay != nullptr) g_relay->Stop();
}

constexpr const char* kUsage =
    "Usage: nodlog-relay [--nodlog PROGRAM] SPOOL_DIR\n"
    "Runs nodlog for each event that a node's batch step leaves in SPOOL_DIR and answers it\n"
    "there. nodlog gets the relay's own environment (KESTREL, KESTREL_DRIVE_X, ...). PROGRAM\n"
    "is the nodlog beside this program unless given. SIGTERM or SIGINT ends it once the runs\n"
    "under way are answered.\n";

// The nodlog in the directory of this program.
std::string NodlogBesideThisProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/usr/bin/nodlog") : (self.parent_path() / "nodlog").string();
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (a service's LimitFSIZE) makes a write fail with EFBIG, which is
  // reported, rather than kill the relay in the middle of a spool file.
  signal(SIGXFSZ, SIG_IGN);
  std::string nodlog;
  std::string spool;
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
    } else if (!arg.empty() && arg[0] != '-' && spool.empty()) {
      spool = arg;
    } else {
      std::fprintf(stderr, "nodlog-relay: unexpected argument: %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (spool.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (nodlog.empty()) nodlog = NodlogBesideThisProgram();
  if (access(nodlog.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "nodlog-relay: cannot run %s: %s\n", nodlog.c_str(), std::strerror(errno));
    return 2;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);

  try {
    nodlog::relay::Relay relay({spool, nodlog, environment, [](const std::string& line) {
                                  std::fprintf(stderr, "%s\n", line.c_str());
                                  std::fflush(stderr);
                                }});
    g_relay = &relay;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::fprintf(stderr, "nodlog-relay: serving %s with %s\n", spool.c_str(), nodlog.c_str());
    relay.Serve();
    g_relay = nullptr;
  } catch (const nodlog::relay::RelayError& e) {
    g_relay = nullptr;
    std::fprintf(stderr, "nodlog-relay: %s\n", e.what());
    return 1;
  }
  return 0;
}
