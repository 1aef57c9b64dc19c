#include "records/hidden_names.h"

#include <algorithm>
#include <utility>

#include "support/strings.h"

namespace nodlog {

std::optional<std::string> HiddenNamesSetting(const std::vector<std::string>& environment) {
  return EnvironmentValue(environment, kHiddenNamesVariable);
}

std::vector<std::string> ExcludedNames(const std::vector<std::string>& environment) {
  std::optional<std::string> text = HiddenNamesSetting(environment);
  if (!text) return {std::begin(kBuiltInHiddenNames), std::end(kBuiltInHiddenNames)};
  std::vector<std::string> names;
  std::string token;
  for (NextToken(*text, ";", token); !token.empty(); NextToken(*text, ";", token)) {
    std::string name = Trim(token);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool IsExcludedName(const std::vector<std::string>& excluded, std::string_view trimmed_name) {
  return std::find(excluded.begin(), excluded.end(), trimmed_name) != excluded.end();
}

}  // namespace nodlog
