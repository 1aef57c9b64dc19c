#ifndef NODLOG_WHOLOG_HIDDEN_NAMES_H_
#define NODLOG_WHOLOG_HIDDEN_NAMES_H_

#include <string_view>

namespace nodlog {

// The two built-in names whose runs end at once, unlogged; whole text, exact case.
inline constexpr std::string_view kExcludedNames[] = {"MARTIN GLOVE", "ALBERT KROM"};
bool IsExcludedName(std::string_view trimmed_name);

}  // namespace nodlog

#endif  // NODLOG_WHOLOG_HIDDEN_NAMES_H_
