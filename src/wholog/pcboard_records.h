#ifndef NODLOG_WHOLOG_PCBOARD_RECORDS_H_
#define NODLOG_WHOLOG_PCBOARD_RECORDS_H_

// What PCBoard's files say, one header per file: pure readers over bytes and lines, shared
// by the run (pcboard_files.h holds its trapped steps), kestrel and the fuzz targets.
#include "wholog/caller_log.h"    // IWYU pragma: export
#include "wholog/hidden_names.h"  // IWYU pragma: export
#include "wholog/pcboard_dat.h"   // IWYU pragma: export
#include "wholog/pcboard_sys.h"   // IWYU pragma: export
#include "wholog/users_record.h"  // IWYU pragma: export

#endif  // NODLOG_WHOLOG_PCBOARD_RECORDS_H_
