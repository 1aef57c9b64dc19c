#include "kestrel/commands/subcommand.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "kestrel/reading/cp437.h"
#include "platform/failure.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

// The cause of an error a command did not expect, for one line.
std::string Cause(const std::exception& e) {
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    if (!fs->path1().empty()) return fs->path1().string() + ": " + fs->code().message();
  }
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  return e.what();
}

}  // namespace

std::string Invocation::WorkingDir() const {
  if (working_dir) return *working_dir;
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

void Invocation::Say(const std::string& line) const {
  err << command << ": " << ShowControls(line) << "\n";
}

void TakeTerminal(int fd, Invocation& inv) {
  if (isatty(fd) == 0) return;
  winsize size{};
  inv.terminal_columns = ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  const std::optional<std::string> term = EnvironmentValue(inv.environment, "TERM");
  inv.color = EnvironmentValue(inv.environment, "NO_COLOR").value_or("").empty() &&
              term.value_or("") != "dumb";
}

int RunCommand(const CommandRun& run, Invocation& inv) {
  std::string said;
  try {
    run(inv);
    return inv.status;
  } catch (const CommandError& e) {
    said = e.text;
    inv.status = e.status;
  } catch (const Failure& f) {
    said = "failure " + std::to_string(f.number);
    inv.status = kExitNotDone;
  } catch (const std::exception& e) {
    said = Cause(e);
    inv.status = kExitNotDone;
  }
  inv.out.flush();
  inv.Say(said);
  return inv.status;
}

}  // namespace nodlog::kestrel
