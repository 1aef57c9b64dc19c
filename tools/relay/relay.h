#ifndef NODLOG_TOOLS_RELAY_RELAY_H_
#define NODLOG_TOOLS_RELAY_RELAY_H_

// The relay: runs nodlog for the events that the nodes' batch steps leave in a spool
// directory (names in spool_names.h) and answers each one there.
//
// Contract, per node: its events run one at a time, oldest first (by the time the event
// file was written, then by slot); different nodes run at the same time. One relay serves a
// spool: it holds an flock on the spool directory for as long as it runs, and a second one
// refuses to start. An event is renamed to its running name just before nodlog starts,
// and that file is removed only after the answer is in place, so a relay stopped at any
// point neither loses an event nor runs one twice.
//
// Each run is kept by a process of its own, which waits for nodlog and writes how it ended
// to the spool (N3.S0). The taken event (N3.R0) is under an flock that the keeper and nodlog
// inherit (nodlog's descriptor 3). A relay looks at what an earlier one left of a node, or
// starts the node's next event, only when none of the node's taken events is locked, so no
// event starts while an earlier nodlog of its node still runs, whatever happened to the
// relay. An event found taken with its lock free is
// answered with how its run ended when that was kept, else as not known, and never run
// again.

#include <sys/types.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodlog::relay {

// The spool cannot be served at all (missing, not a directory, no inotify, served by another
// relay), or a setting is wrong.
struct RelayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RelayOptions {
  std::string spool_dir;                 // a host directory
  std::string nodlog;                    // the program run for each event, a host path
  std::vector<std::string> environment;  // exactly the environment of each nodlog run
  // One line of the relay's log, without its line end.
  std::function<void(const std::string&)> log;
  // Run (with `environment`) after each answer, one run at a time; empty: nothing is.
  std::vector<std::string> after_answer;
};

class Relay {
 public:
  // Throws RelayError when the spool directory cannot be watched or another relay serves it.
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
    pid_t pid = -1;        // the process that keeps the run
    int pidfd = -1;
  };
  struct Child {  // the run after an answer
    pid_t pid = -1;
    int pidfd = -1;
    int errors = -1;
  };

  void Scan();
  void ServeNode(long node, const std::vector<int>& slots);
  void TidyNode(long node);
  bool Take(long node, int slot);
  bool Spawn(long node, int slot, const std::string& argument, int lock);
  void Finish(long node);
  void AnswerFromStatus(long node, int slot, const std::string& argument);
  void Answer(long node, int slot, bool ok, const std::vector<std::string>& lines);
  void StartAfterAnswer();
  void FinishAfterAnswer();
  void Log(const std::string& line) const;
  void LogOnce(const std::string& key, const std::string& line);
  void LogNotAFile(const std::string& file, const std::string& kind);
  std::string Path(const std::string& name) const;

  RelayOptions options_;
  int inotify_ = -1;
  int stop_ = -1;  // an eventfd
  int lock_ = -1;  // the spool directory, under the relay's flock
  bool stopping_ = false;
  std::map<long, Running> running_;
  std::set<long> busy_;  // nodes with a taken event that an earlier run still locks
  Child after_;
  bool after_again_ = false;
  std::set<std::string> logged_;  // faults already in the log, not repeated at every scan
};

}  // namespace nodlog::relay

#endif  // NODLOG_TOOLS_RELAY_RELAY_H_
