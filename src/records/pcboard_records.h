#ifndef NODLOG_RECORDS_PCBOARD_RECORDS_H_
#define NODLOG_RECORDS_PCBOARD_RECORDS_H_

// What PCBoard's files say, one header per file: pure readers over bytes and lines, shared
// by the run (wholog/pcboard_files.h holds its trapped steps), kestrel and the fuzz targets.
#include "records/caller_log.h"    // IWYU pragma: export
#include "records/hidden_names.h"  // IWYU pragma: export
#include "records/pcboard_dat.h"   // IWYU pragma: export
#include "records/pcboard_sys.h"   // IWYU pragma: export
#include "records/users_record.h"  // IWYU pragma: export

#endif  // NODLOG_RECORDS_PCBOARD_RECORDS_H_
