#include "relay/spool_names.h"

#include <cctype>
#include <string>

namespace nodlog::relay {
namespace {

constexpr size_t kMaxNodeDigits = 7;  // "N" and seven digits fill the 8 characters of a name

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The node of a base name `N<digits>`, or 0 when it is none.
long ParseNodePart(std::string_view base) {
  if (base.size() < 2 || base.size() > 1 + kMaxNodeDigits || base[0] != 'N' || base[1] == '0') {
    return 0;
  }
  long node = 0;
  for (char c : base.substr(1)) {
    if (!IsDigit(c)) return 0;
    node = node * 10 + (c - '0');
  }
  return node;
}

bool IsKind(char c) {
  switch (c) {
    case 'T':
    case 'E':
    case 'R':
    case 'W':
    case 'A':
    case 'F':
    case 'X':
    case 'S':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string FormatSpoolName(long node, int slot, SpoolKind kind) {
  return "N" + std::to_string(node) + "." + static_cast<char>(kind) + static_cast<char>('0' + slot);
}

std::optional<SpoolName> ParseSpoolName(std::string_view file_name) {
  const size_t dot = file_name.find('.');
  if (dot == std::string_view::npos || file_name.size() != dot + 3) return std::nullopt;
  const char kind = file_name[dot + 1];
  const char slot = file_name[dot + 2];
  if (!IsKind(kind) || !IsDigit(slot)) return std::nullopt;
  const long node = ParseNodePart(file_name.substr(0, dot));
  if (node == 0) return std::nullopt;
  return SpoolName{node, slot - '0', static_cast<SpoolKind>(kind)};
}

bool LooksLikeBadEventName(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || file_name.size() != dot + 3) return false;
  return Upper(file_name[dot + 1]) == 'E' && IsDigit(file_name[dot + 2]) &&
         !ParseSpoolName(file_name);
}

std::optional<std::string> ParseEventText(std::string_view text, long node) {
  auto is_blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1A;
  };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(0, colon);
  std::string action;
  for (char c : text.substr(colon + 1)) action += Upper(c);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  while (!action.empty() && action.front() == ' ') action.erase(0, 1);
  if (action != "ON" && action != "OFF") return std::nullopt;
  if (digits.empty() || digits.size() > kMaxNodeDigits) return std::nullopt;
  long n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n != node) return std::nullopt;
  return std::to_string(node) + ":" + action;
}

}  // namespace nodlog::relay
