#ifndef NODLOG_TESTS_PCBOARD_SAMPLE_CALL_H_
#define NODLOG_TESTS_PCBOARD_SAMPLE_CALL_H_

#include <string>

#include "board/pcboard_files.h"

namespace nodlog::testing {

// The call PCBoard's documentation shows in its caller log (docs/caller-log-format.md), as
// PCBoard writes it: 62-character records and CR LF, the rule before and after.
inline std::string PcboardSampleCall() {
  const char* const lines[] = {
      "09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN",
      "      => CONNECT 14400/ARQ/V32/LAPM/V42BIS",
      "      Caller Number: 1,061,432",
      "      Caller Security: 30",
      "      Support (1) Conference Joined",
      "      Chatter (6) Conference Joined",
      "      (D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877",
      "      Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877",
      "      Opened Door (MAIL) at 12:46",
      "      Back from DOS at 12:47",
      "      Minutes Used: 15",
      "09-06-93 (12:47) (3) RAY COOK Off Normally",
  };
  std::string log = board::CallerLogRule();
  for (const char* line : lines) log += board::CallerLogRecord(line);
  return log + board::CallerLogRule();
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_PCBOARD_SAMPLE_CALL_H_
