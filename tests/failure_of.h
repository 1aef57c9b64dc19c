#ifndef NODLOG_TESTS_FAILURE_OF_H_
#define NODLOG_TESTS_FAILURE_OF_H_

#include <functional>

#include "platform/failure.h"

namespace nodlog::testing {

// The failure number thrown by `body`, 0 when it succeeds.
inline int FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_FAILURE_OF_H_
