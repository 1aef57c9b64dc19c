#ifndef NODLOG_TOOLS_KESTREL_READING_DETAIL_RECORD_H_
#define NODLOG_TOOLS_KESTREL_READING_DETAIL_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/caller_log_detail.h"

namespace nodlog::kestrel {

// A detail record of PCBoard's (62 characters, the text after the six blanks of the indent)
// read at its fixed places, by the label its first eight bytes start, into `detail`:
// exactly what ReadCallerLogDetail reads from the text, its views of the record. `p` is the
// record; its text runs from the indent to `end` (a byte neither blank, tab nor NUL before
// it), and bit k of `blanks` says that byte k of the 62 is a blank. False, `detail` left in
// any state, for a text of no form read here: ReadCallerLogDetail reads it.
bool ReadDetailRecord(const char* p, size_t end, uint64_t blanks, CallerLogDetail& detail);

// What the label of the record at `p` (62 characters and CR) alone says of it: that it reads
// (as ReadCallerLogRecord reads it) as a detail of the kind given or of no known form (a
// field spoilt). kUnknown when the label does not say: no label, or one whose text may read
// as other kinds too ("Minutes Used:", the conferences and the rarer forms).
// Inline: the records loop asks it of every detail record.
inline CallerLogDetail::Kind DetailRecordLabel(const char* p) {
  using Kind = CallerLogDetail::Kind;
  constexpr size_t kText = 6;  // the indent
  // The text at the indent starts with `label`, compared at once (a label of known length).
  const auto starts = [p]<size_t N>(const char(&label)[N]) {
    return std::memcmp(p + kText, label, N - 1) == 0;
  };
  if (p[62] != '\r' || std::memcmp(p, "      ", kText) != 0) return Kind::kUnknown;
  // Each label as ReadDetailRecord compares it, by the byte it starts with: a text that
  // starts with it is read by that label's form, which gives its kind or none.
  switch (p[kText]) {
    case '=':
      return starts("=>") ? Kind::kConnect : Kind::kUnknown;
    case '(':
      return starts("(D) ") || starts("(U) ") ? Kind::kTransfer : Kind::kUnknown;
    case 'B':
      if (starts("Batch Dnld:") || starts("Batch Upld:")) return Kind::kBatch;
      return starts("Back from DOS at") ? Kind::kDoorReturn : Kind::kUnknown;
    case 'C':
      if (starts("Caller Number:")) return Kind::kCallerNumber;
      if (starts("Caller Security:")) return Kind::kCallerSecurity;
      if (starts("Carrier Lost")) return Kind::kEnded;
      return starts("Comment Left:") ? Kind::kMessage : Kind::kUnknown;
    case 'M':
      return starts("Message Left:") ? Kind::kMessage : Kind::kUnknown;
    case 'O':
      return starts("Opened Door (") ? Kind::kDoorOpened : Kind::kUnknown;
    default:
      return Kind::kUnknown;
  }
}

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_DETAIL_RECORD_H_
