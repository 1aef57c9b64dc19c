#include "frame/main_sequence.h"
#include "platform/platform_posix.h"
#include "wholog/who_called_run.h"

int main(int argc, char** argv) {
  auto platform = nodlog::CreatePosixPlatform(argc, argv);
  return nodlog::RunProgram(*platform, {nodlog::WhoCalledRun, nodlog::SyntaxScreen});
}
