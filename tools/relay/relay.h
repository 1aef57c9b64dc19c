#ifndef NODLOG_TOOLS_RELAY_RELAY_H_
#define NODLOG_TOOLS_RELAY_RELAY_H_

// The relay: runs nodlog for the events that the nodes' batch steps leave in a spool
// directory (names in spool_names.h) and answers each one there.
//
// Contract, per node: its events run one at a time, oldest first (by the time the event
// file was written, then by slot); different nodes run at the same time. An event is
// renamed to its running name just before nodlog starts, and that file is removed only
// after the answer is in place, so a relay stopped at any point neither loses an event
// nor runs one twice: at start an event still waiting is run, and one found running
// without an answer (the relay was killed while nodlog ran) is answered as interrupted,
// not run again.

#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodlog::relay {

// The spool cannot be watched at all (missing, not a directory, no inotify).
struct RelayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RelayOptions {
  std::string spool_dir;                 // the host directory the nodes' drive shows
  std::string nodlog;                    // the program run for each event, a host path
  std::vector<std::string> environment;  // exactly the environment of each nodlog run
  // One line of the relay's log, without its line end.
  std::function<void(const std::string&)> log;
};

class Relay {
 public:
  // Throws RelayError when the spool directory cannot be watched.
  explicit Relay(RelayOptions options);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Serves the spool until Stop(): the runs under way are finished and answered, then it
  // returns. Throws RelayError when the spool directory goes away.
  void Serve();
  // Asks Serve to end; safe from another thread and from a signal handler.
  void Stop();

 private:
  struct Running {
    int slot = 0;
    std::string argument;  // "3:ON"
    pid_t pid = -1;
    int pidfd = -1;
    int errors = -1;  // nodlog's standard error, a memory file
  };

  void Recover();
  void Scan();
  void Take(long node, int slot);
  void Spawn(long node, int slot, const std::string& argument);
  void Finish(long node);
  void Answer(long node, int slot, bool ok, const std::vector<std::string>& lines);
  void Log(const std::string& line) const;
  void LogOnce(const std::string& key, const std::string& line);
  std::string Path(const std::string& name) const;

  RelayOptions options_;
  int inotify_ = -1;
  int stop_ = -1;  // an eventfd
  std::map<long, Running> running_;
  std::set<std::string> logged_;  // faults already in the log, not repeated at every scan
};

}  // namespace nodlog::relay

#endif  // NODLOG_TOOLS_RELAY_RELAY_H_
