#include "frame/command_tail.h"

#include "support/strings.h"

namespace nodlog {

std::string CleanCommandTail(std::string_view tail) {
  // DOS ends the tail at its carriage return; nothing after one belongs to it.
  tail = tail.substr(0, tail.find('\r'));
  size_t first = tail.find_first_not_of(' ');
  tail = first == std::string_view::npos ? std::string_view() : tail.substr(first);
  std::string cleaned = UpperCase(tail);
  if (!cleaned.empty() && (cleaned.front() == '/' || cleaned.front() == '\\')) {
    cleaned.erase(0, 1);
  }
  return cleaned;
}

}  // namespace nodlog
