#include "frame/plain_usage.h"

#include <string_view>

namespace nodlog {

std::optional<std::string> PlainUsage(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--version") return std::string("nodlog (KestrelKit) ") + NODLOG_VERSION + "\n";
  if (arg != "--help" && arg != "-h") return std::nullopt;
  return std::string(
      "Usage: nodlog NodeNumber:Action\n"
      "\n"
      "KestrelKit Who Called logger. PCBoard runs it from the log-on and log-off batch\n"
      "steps of each node:\n"
      "  nodlog 3:ON     a caller has just logged on to node 3\n"
      "  nodlog 3:OFF    the caller has just left node 3\n"
      "(NodeNumber is the PCBoard node number; Action is ON or OFF.)\n"
      "\n"
      "Without an argument it shows this syntax on its screen.\n"
      "\n"
      "Environment:\n"
      "  KESTREL          the package's home directory (C:\\KESTREL), NS to waive sharing\n"
      "  KESTREL_DRIVE_X  the host directory of DOS drive X: (KESTREL_DRIVE_C=/srv/bbs/c)\n"
      "  KESTREL_HIDE     callers never listed, names separated by ; (unset: built-in)\n"
      "  KESTREL_SCREEN_DUMP  a file that receives the final screen\n"
      "\n"
      "  --help           this text\n"
      "  --version        the version\n"
      "\n"
      "\"kestrel check\" shows how a run would find its files; see nodlog(1), kestrel(1).\n");
}

}  // namespace nodlog
