#ifndef NODLOG_TOOLS_KESTREL_READING_PCBOARD_DAT_LINES_H_
#define NODLOG_TOOLS_KESTREL_READING_PCBOARD_DAT_LINES_H_

#include <string>

#include "platform/platform.h"
#include "records/pcboard_dat.h"

namespace nodlog::kestrel {

// Reads up to the first `count` lines of the PCBOARD.DAT at the DOS path `dos` into `dat`, as
// nodlog reads them; returns how many were read: fewer when the file ends first or cannot be
// opened or read.
int ReadPcboardDatLines(Platform& platform, const std::string& dos, int count, PcboardDat& dat);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_PCBOARD_DAT_LINES_H_
