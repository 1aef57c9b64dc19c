#ifndef NODLOG_RECORDS_HIDDEN_NAMES_H_
#define NODLOG_RECORDS_HIDDEN_NAMES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog {

// The callers whose runs end at once, unlogged: the excluded names. The sysop sets them in
// the environment variable KESTREL_HIDE, names separated by ";" (each trimmed; empty ones
// dropped); set to the empty text, nobody is hidden; unset, the two built-in names are.
inline constexpr std::string_view kHiddenNamesVariable = "KESTREL_HIDE";
inline constexpr std::string_view kBuiltInHiddenNames[] = {"MARTIN GLOVE", "ALBERT KROM"};

// The value of the first KESTREL_HIDE of `environment` ("NAME=value" strings), if any.
std::optional<std::string> HiddenNamesSetting(const std::vector<std::string>& environment);
// The names in force for `environment`.
std::vector<std::string> ExcludedNames(const std::vector<std::string>& environment);

// True iff `trimmed_name` is one of `excluded`: whole text, exact case.
bool IsExcludedName(const std::vector<std::string>& excluded, std::string_view trimmed_name);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_HIDDEN_NAMES_H_
