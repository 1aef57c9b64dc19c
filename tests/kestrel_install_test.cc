// What the package installs, and nodlog's plain answers to --help and --version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debian_package.h"
#include "frame/plain_usage.h"
#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;
using testing::UnpackDebianPackage;

std::optional<std::string> Usage(std::vector<std::string> args) {
  std::vector<char*> argv;
  args.insert(args.begin(), "nodlog");
  argv.reserve(args.size());
  for (auto& a : args) argv.push_back(a.data());
  return PlainUsage(static_cast<int>(argv.size()), argv.data());
}

TEST(PlainUsage, AnswersHelpAndVersionAloneOnly) {
  ASSERT_TRUE(Usage({"--help"}));
  EXPECT_THAT(*Usage({"--help"}), HasSubstr("Usage: nodlog NodeNumber:Action"));
  EXPECT_EQ(Usage({"-h"}), Usage({"--help"}));
  ASSERT_TRUE(Usage({"--version"}));
  EXPECT_THAT(*Usage({"--version"}), HasSubstr("nodlog (KestrelKit) 1."));
  // Everything else is the program's: its syntax window, or a run.
  EXPECT_FALSE(Usage({}));
  EXPECT_FALSE(Usage({"3:ON"}));
  EXPECT_FALSE(Usage({"--help", "3:ON"}));
  EXPECT_FALSE(Usage({"--HELP"}));
}

TEST(KestrelInstall, PutsCommandsManualPagesAndMessagesUnderThePrefix) {
  TempTree tree;
  ProcessResult r = RunProcess(
      {NODLOG_CMAKE_COMMAND, "--install", NODLOG_BUILD_DIR, "--prefix", tree.Path("usr")},
      {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f :
       {"bin/nodlog", "bin/kestrel", "share/man/man1/nodlog.1.gz", "share/man/man1/kestrel.1.gz",
        "share/kestrel/Kestrel.dat", "share/kestrel/messages.txt", "share/doc/kestrelkit/copyright",
        "share/doc/kestrelkit/changelog.gz", "share/bash-completion/completions/kestrel"}) {
    EXPECT_TRUE(std::filesystem::exists(tree.Path(std::string("usr/") + f))) << f;
  }
  EXPECT_EQ(tree.Read("usr/share/kestrel/Kestrel.dat"), [] {
    std::ifstream in(std::string(NODLOG_BUILD_DIR) + "/Kestrel.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  ProcessResult version = RunProcess({tree.Path("usr/bin/kestrel"), "--version"}, {});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, HasSubstr("kestrel (KestrelKit)"));
}

// The installed completion, sourced in bash: words as they are typed, what completes them.
TEST(KestrelInstall, BashCompletesCommandsAndOptions) {
  TempTree tree;
  ASSERT_EQ(RunProcess(
                {NODLOG_CMAKE_COMMAND, "--install", NODLOG_BUILD_DIR, "--prefix", tree.Path("usr")},
                {"PATH=/usr/bin:/bin"})
                .status,
            0);
  struct Case {
    const char* words;  // the last is the one being completed
    const char* completions;
  } cases[] = {
      {"kestrel cal", "callers"},
      {"kestrel s", "show stats serve sample"},
      {"kestrel serve --m", "--max-connections --max-streams"},
      {"kestrel sample lo", "logon logoff"},
      {"kestrel callers --c", "--csv"},
      {"kestrel --node 2 stats --s", "--since --sysop"},
      {"kestrel callers --json --t", "--title"},
      // Every command's options, as its table declares them.
      {"kestrel callers --b", "--bulletin"},
      {"kestrel callers --r", "--refresh"},
      {"kestrel who --", "--help --json --clear --force --html --refresh --title --watch"},
      {"kestrel init --", "--help --config --force"},
      {"kestrel show --c", "--color"},
      // A value: the choices, or nothing to offer for a number or a date.
      {"kestrel show --color a", "auto always"},
      {"kestrel callers --since ''", ""},
      {"kestrel who --clear ''", ""},
  };
  for (const auto& c : cases) {
    const std::string script = "source '" +
                               tree.Path("usr/share/bash-completion/completions/kestrel") +
                               "'; COMP_WORDS=(" + c.words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kestrel; "
                               "echo \"${COMPREPLY[*]}\"";
    ProcessResult r = RunProcess({"/bin/bash", "--norc", "-c", script}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.completions) + "\n") << c.words;
  }
}

// The words of `text` that are long options ("--name", or "\-\-name" in a manual page).
std::set<std::string> LongOptions(const std::string& text) {
  // A hyphen inside an option is written "\-" in the manual too.
  static const std::regex kOption(R"((--|\\-\\-)([a-z](?:[a-z-]|\\-)*))");
  std::set<std::string> found;
  for (std::sregex_iterator i(text.begin(), text.end(), kOption), end; i != end; ++i) {
    found.insert("--" + std::regex_replace((*i)[2].str(), std::regex(R"(\\-)"), "-"));
  }
  return found;
}

// The manual's synopsis of each command names every option that its --help lists, and no
// other.
TEST(KestrelInstall, ManualSynopsisFollowsEachCommandsHelp) {
  std::ifstream in(std::string(NODLOG_SOURCE_DIR) + "/man/kestrel.1");
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string man = whole.str();
  const std::string synopsis =
      man.substr(man.find(".SH SYNOPSIS"), man.find(".SH DESCRIPTION") - man.find(".SH SYNOPSIS"));

  ProcessResult top = RunProcess({KESTREL_BINARY, "--help"}, {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(top.status, 0);
  const std::string commands = top.out.substr(top.out.find("Subcommands:"));
  std::vector<std::string> names;
  static const std::regex kCommand(R"(\n  ([a-z]+) )");
  for (std::sregex_iterator i(commands.begin(), commands.end(), kCommand), end; i != end; ++i) {
    names.push_back((*i)[1].str());
  }
  ASSERT_GE(names.size(), 7u) << top.out;
  for (const std::string& name : names) {
    ProcessResult help = RunProcess({KESTREL_BINARY, name, "--help"}, {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(help.status, 0) << name;
    std::set<std::string> options = LongOptions(help.out.substr(help.out.find("Options:")));
    options.erase("--help");
    // Each block of the synopsis that starts with the command, up to its line break.
    std::string blocks;
    const std::regex start("\\.B kestrel " + name + "[ \\n]");
    for (std::sregex_iterator i(synopsis.begin(), synopsis.end(), start), end; i != end; ++i) {
      const size_t at = static_cast<size_t>(i->position());
      blocks += synopsis.substr(at, synopsis.find(".br", at) - at);
    }
    EXPECT_FALSE(blocks.empty()) << name << " has no synopsis";
    EXPECT_EQ(LongOptions(blocks), options) << "the synopsis of kestrel " << name;
  }
}

// The Debian package as lintian sees it: no error, the manual pages and the changelog
// compressed and the copyright file beside them.
TEST(KestrelInstall, DebianPackagePassesLintian) {
  TempTree tree;
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + tree.root()};
  std::string log;
  const std::string deb = testing::BuildDebianPackage(tree, log);
  ASSERT_FALSE(deb.empty()) << log;
  ProcessResult lint = RunProcess({NODLOG_LINTIAN, "--fail-on", "error", deb}, env);
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_THAT(lint.out, ::testing::Not(HasSubstr("E: "))) << lint.out;
  ProcessResult list = RunProcess({NODLOG_DPKG_DEB, "-c", deb}, env);
  for (const char* f :
       {"./usr/share/man/man1/kestrel.1.gz", "./usr/share/man/man1/nodlog.1.gz",
        "./usr/share/doc/kestrelkit/changelog.gz", "./usr/share/doc/kestrelkit/copyright"}) {
    EXPECT_THAT(list.out, HasSubstr(f));
  }
}

// The package alone, unpacked as dpkg installs it: its kestrel writes the sample board and
// plays a call on it, its nodlog logs the call, and the bulletin shows it.
TEST(KestrelInstall, PackageAloneWritesASampleBoardAndLogsACallOnIt) {
  TempTree tree;
  std::string log;
  const std::string root = UnpackDebianPackage(tree, log);
  ASSERT_FALSE(root.empty()) << log;
  const std::string bin = root + "/usr/bin/";
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "KESTREL=C:\\KESTREL",
                                        "KESTREL_DRIVE_C=" + tree.Path("board/c")};
  struct Step {
    std::vector<std::string> argv;
    const char* says;  // in its output
  } steps[] = {
      {{"kestrel", "sample", tree.Path("board")}, "export KESTREL_DRIVE_C='"},
      {{"kestrel", "sample", "logon", "2", "3", "10:05", "2400"},
       "node 2: JANE ROE logs on at 10:05, 2400 bps"},
      {{"nodlog", "2:ON"}, ""},
      {{"kestrel", "sample", "logoff", "2", "11:02", "57"}, "the log-off step runs: nodlog 2:OFF"},
      {{"nodlog", "2:OFF"}, ""},
      {{"kestrel", "check"}, "ok: a run of nodlog would succeed"},
      {{"kestrel", "show", "--node", "2", "--color", "never"}, "Min used : 57"},
  };
  for (Step& step : steps) {
    step.argv[0] = bin + step.argv[0];
    ProcessResult r = RunProcess(step.argv, env, tree.root());
    EXPECT_EQ(r.status, 0) << step.argv[1] << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(step.says)) << step.argv[1];
  }
  EXPECT_THAT(tree.Read("board/c/PCB/BLT/Who2.BLT"), HasSubstr("JANE ROE"));
}

}  // namespace
}  // namespace nodlog
