#include "wholog/hidden_names.h"

namespace nodlog {

bool IsExcludedName(std::string_view trimmed_name) {
  for (auto name : kExcludedNames) {
    if (trimmed_name == name) return true;
  }
  return false;
}

}  // namespace nodlog
