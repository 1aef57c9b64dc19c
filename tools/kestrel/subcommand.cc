#include "kestrel/subcommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nodlog::kestrel {

std::string Invocation::WorkingDir() const {
  std::string dir(4096, '\0');
  while (getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) {
      throw std::runtime_error(std::string("the working directory cannot be found (") +
                               std::strerror(errno) + ")");
    }
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

}  // namespace nodlog::kestrel
