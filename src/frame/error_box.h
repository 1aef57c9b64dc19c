#ifndef NODLOG_FRAME_ERROR_BOX_H_
#define NODLOG_FRAME_ERROR_BOX_H_

#include "frame/program.h"

namespace nodlog {

// The frame of a failure report, red on white at rows 10 to 17, columns 10 to 69, drawn
// with plain console output (no window: it stays on the screen when the program ends).
// Only the error trap calls it.
void ErrorBox(Program& prog);

}  // namespace nodlog

#endif  // NODLOG_FRAME_ERROR_BOX_H_
