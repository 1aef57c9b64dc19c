#ifndef NODLOG_TESTS_RELAY_CONFIG_FILE_H_
#define NODLOG_TESTS_RELAY_CONFIG_FILE_H_

#include <map>
#include <sstream>
#include <string>

namespace nodlog::testing {

// The relay's shipped configuration with the values a test gives: each line `key = '...'`
// (or `# key = '...'`, which is then taken in) of a key in `values` gets the value, in single
// quotes; every other line stays as shipped. `C` under [drives] is a key like the others.
inline std::string RelayConfigWith(const std::string& shipped,
                                   const std::map<std::string, std::string>& values) {
  std::istringstream in(shipped);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::string key = line.rfind("# ", 0) == 0 ? line.substr(2) : line;
    key = key.substr(0, key.find(" = '"));
    const auto it = values.find(key);
    if (it != values.end() && key.size() < line.size()) line = key + " = '" + it->second + "'";
    out += line + "\n";
  }
  return out;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_RELAY_CONFIG_FILE_H_
