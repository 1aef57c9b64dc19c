#ifndef NODLOG_RECORDS_MESSAGE_NUMBERS_H_
#define NODLOG_RECORDS_MESSAGE_NUMBERS_H_

#include <array>

namespace nodlog::message {

// The records of Kestrel.dat that the program shows (ReadMessage), by where they appear.
inline constexpr int kNodeRecordMissingTitle = 211;  // title of the cut-short Kestrel.cfg window
inline constexpr int kNodeRecordMissing1 = 212;      // its three lines
inline constexpr int kNodeRecordMissing2 = 213;
inline constexpr int kNodeRecordMissing3 = 214;
inline constexpr int kNodeRecordMissingHint = 49;  // and what the sysop does about it
inline constexpr int kPcboardFileMissing = 102;    // above the missing PCBoard file's path
inline constexpr int kNotFound = 87;               // after that path
inline constexpr int kCallerOnNode = 146;          // the status window's labels
inline constexpr int kCallerName = 147;
inline constexpr int kSecurity = 112;
inline constexpr int kCallerDetails = 148;  // the status window's title

// Every record above, for the checks that want them all.
inline constexpr std::array<int, 11> kShown = {
    kNodeRecordMissingHint, kNotFound,           kPcboardFileMissing, kSecurity,
    kCallerOnNode,          kCallerName,         kCallerDetails,      kNodeRecordMissingTitle,
    kNodeRecordMissing1,    kNodeRecordMissing2, kNodeRecordMissing3};

}  // namespace nodlog::message

#endif  // NODLOG_RECORDS_MESSAGE_NUMBERS_H_
