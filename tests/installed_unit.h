#ifndef NODLOG_TESTS_INSTALLED_UNIT_H_
#define NODLOG_TESTS_INSTALLED_UNIT_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog::testing {

// What systemd's own tools say of a unit that the package installed in `tree` (under usr/):
// `systemd-analyze verify` (its output, empty when clean) and the overall exposure of
// `systemd-analyze security --offline=true` (-1 when not given).
struct UnitVerdict {
  ProcessResult verify;
  double exposure = -1;
  std::string security;  // the whole report
};

// Checks unit `name` as installed, its program `program` (the absolute path the unit names)
// taken from the tree, its manual pages from the tree's.
inline UnitVerdict CheckInstalledUnit(TempTree& tree, const std::string& name,
                                      const std::string& program) {
  std::string unit = tree.Read("usr/lib/systemd/system/" + name);
  if (const size_t at = unit.find(program); at != std::string::npos) {
    unit.replace(at, program.size(), tree.Path(program.substr(1)));
  }
  tree.MakeDir("units");
  const std::string checked = tree.Path("units/" + name);
  std::ofstream(checked) << unit;
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                        "MANPATH=" + tree.Path("usr/share/man")};
  UnitVerdict v;
  v.verify = RunProcess({NODLOG_SYSTEMD_ANALYZE, "verify", checked}, env);
  const ProcessResult security =
      RunProcess({NODLOG_SYSTEMD_ANALYZE, "security", "--offline=true", checked}, env);
  v.security = security.out + security.err;
  const std::string level = "Overall exposure level for " + name + ": ";
  if (const size_t at = security.out.find(level); at != std::string::npos) {
    v.exposure = std::atof(security.out.c_str() + at + level.size());
  }
  return v;
}

// Expects systemd's tools to find nothing in the unit, and its exposure at most 3.0.
inline void ExpectCleanAndSandboxed(const UnitVerdict& v) {
  EXPECT_EQ(v.verify.status, 0) << v.verify.err;
  EXPECT_EQ(v.verify.out + v.verify.err, "");
  ASSERT_GE(v.exposure, 0) << v.security;
  EXPECT_LE(v.exposure, 3.0) << v.security;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_INSTALLED_UNIT_H_
