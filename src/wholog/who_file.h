#ifndef NODLOG_WHOLOG_WHO_FILE_H_
#define NODLOG_WHOLOG_WHO_FILE_H_

#include "frame/program.h"
#include "wholog/run_state.h"

namespace nodlog {

// Opens HomeDir + "Who.dat" on channel::kWhoFile (shared, read-write, created when missing)
// and leaves it open for the run. A file shorter than one record is new: the records of all
// state.NodeCount nodes are written, empty and stamped with the year. The length test and
// the creation run under the file's guard, so two nodes starting on a new file never wipe
// a record the other has written. Then reads the node's record into state.Who; a record
// beyond the end of the file reads as an empty one. Clears state.DateChanged.
void OpenWhoFile(Program& prog, RunState& state);

// Log-on, after the USERS record has been read: the caller's security, name, city and
// USERS position go into the record; a new day of the year sets DateChanged and DayStamp.
void FillWhoRecord(Program& prog, RunState& state);

// Writes the node's record back at its position.
void WriteWhoRecord(Program& prog, const RunState& state);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_WHO_FILE_H_
