#include "messages/message_text.h"

#include <charconv>

namespace nodlog {

bool ParseMessageText(std::string_view text, std::map<int, std::string>& messages,
                      std::string& error) {
  int line_no = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    int n = 0;
    auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    size_t digits = static_cast<size_t>(p - line.data());
    if (ec != std::errc() || n < 1 || n > kMaxMessageNumber ||
        (digits < line.size() && line[digits] != ' ')) {
      error = "line " + std::to_string(line_no) + ": expected a message number from 1 to " +
              std::to_string(kMaxMessageNumber) + ", a blank and the text";
      return false;
    }
    std::string_view body = digits < line.size() ? line.substr(digits + 1) : std::string_view();
    if (body.size() > kMessageRecordSize) {
      error = "line " + std::to_string(line_no) + ": message " + std::to_string(n) +
              " is longer than 70 characters";
      return false;
    }
    if (!messages.emplace(n, std::string(body)).second) {
      error =
          "line " + std::to_string(line_no) + ": message " + std::to_string(n) + " is given twice";
      return false;
    }
  }
  return true;
}

std::string BuildMessageFile(const std::map<int, std::string>& messages) {
  int last = messages.empty() ? 0 : messages.rbegin()->first;
  std::string bytes(MessageOffset(last + 1), ' ');
  for (const auto& [n, text] : messages) bytes.replace(MessageOffset(n), text.size(), text);
  return bytes;
}

const std::map<int, std::string>& DefaultMessages() {
  static const std::map<int, std::string> messages = [] {
    std::map<int, std::string> m;
    std::string error;
    // The text is checked when the build makes Kestrel.dat from it.
    ParseMessageText(DefaultMessageText(), m, error);
    return m;
  }();
  return messages;
}

}  // namespace nodlog
