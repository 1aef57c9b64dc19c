#include "wholog/node_event.h"

namespace nodlog {

// Placeholder until the run's file steps exist: the run ends without touching a file.
void RunNodeEvent(Program& prog, bool /*log_on*/, int /*node_count*/) {
  prog.channels.CloseAll();
}

}  // namespace nodlog
