#include <cstdio>

#include "frame/main_sequence.h"
#include "frame/plain_usage.h"
#include "platform/host_errors.h"
#include "platform/platform_posix.h"
#include "wholog/who_called_run.h"

int main(int argc, char** argv) {
  nodlog::IgnoreFileSizeSignal();
  if (auto text = nodlog::PlainUsage(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  auto platform = nodlog::CreatePosixPlatform(argc, argv);
  return nodlog::RunProgram(*platform, {nodlog::WhoCalledRun, nodlog::SyntaxScreen});
}
