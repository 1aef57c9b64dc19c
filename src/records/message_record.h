#ifndef NODLOG_RECORDS_MESSAGE_RECORD_H_
#define NODLOG_RECORDS_MESSAGE_RECORD_H_

#include <cstddef>

namespace nodlog {

// Kestrel.dat: records of 70 bytes, record n (from 1) at offset 70n - 1, blank-padded;
// the first 69 bytes belong to no record.
inline constexpr size_t kMessageRecordSize = 70;
inline constexpr size_t MessageOffset(int n) { return kMessageRecordSize * n - 1; }

}  // namespace nodlog

#endif  // NODLOG_RECORDS_MESSAGE_RECORD_H_
