#ifndef NODLOG_WHOLOG_NODE_EVENT_H_
#define NODLOG_WHOLOG_NODE_EVENT_H_

#include "frame/program.h"

namespace nodlog {

// Steps 5 to 11 of the who-called run, after the argument has been parsed and the node's
// configuration record read (NodeNumber, NodeConfig set): Who.dat, PCBoard's files, the
// status window, the bulletin, the write-back and the final close. `node_count` is the
// number of records in Kestrel.cfg.
void RunNodeEvent(Program& prog, bool log_on, int node_count);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_NODE_EVENT_H_
