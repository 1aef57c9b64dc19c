// The documents' command examples, run as written: the quick starts of README.md and the
// examples of the guide in docs/, each scenario in a fresh temporary directory with the
// Debian package's programs (unpacked as dpkg installs them) first on the PATH. See
// document_blocks.h for how a block is marked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debian_package.h"
#include "document_blocks.h"
#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog {
namespace {

using testing::DocumentBlock;
using testing::DocumentScenario;
using testing::ReadDocumentScenarios;
using testing::TempTree;

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(NODLOG_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocumentBlocks, MarkedFencesAreReadAsTheReaderSeesThem) {
  const std::string doc =
      "Text.\n"
      "\n"
      "```\n"
      "not marked: never run\n"
      "```\n"
      "````\n"
      "<!-- run: shown -->\n"
      "```\n"
      "a marker shown as text\n"
      "```\n"
      "````\n"
      "<!-- run: one -->\n"
      "```sh\n"
      "echo a\n"
      "```\n"
      "1. In a list item:\n"
      "\n"
      "   <!-- run: two\n"
      "   kestrel sample board\n"
      "   -->\n"
      "   ```\n"
      "   echo b\n"
      "     indented\n"
      "\n"
      "   ```\n"
      "   <!-- output: two -->\n"
      "   ```\n"
      "   b\n"
      "   ```\n"
      "<!-- run: one -->\n"
      "```\n"
      "echo c\n"
      "```\n"
      "<!-- run: one\n"
      "nodlog 1:ON\n"
      "-->\n"
      "Text again.\n"
      "<!-- file: site.toml one two -->\n"
      "```\n"
      "[options]\n"
      "```\n";
  std::string error;
  const std::vector<DocumentScenario> s = ReadDocumentScenarios(doc, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "one");
  ASSERT_EQ(s[0].blocks.size(), 4u);
  EXPECT_EQ(s[0].blocks[0].text, "echo a\n");
  EXPECT_EQ(s[0].blocks[0].line, 14);
  EXPECT_EQ(s[0].blocks[1].text, "echo c\n");
  // Hidden commands without a block of their own.
  EXPECT_EQ(s[0].blocks[2].hidden, "nodlog 1:ON\n");
  EXPECT_EQ(s[0].blocks[2].text, "");
  EXPECT_EQ(s[0].blocks[2].line, 34);
  // A file, in both scenarios.
  const std::string file =
      "mkdir -p \"$(dirname 'site.toml')\" && cat > 'site.toml' <<'DOCUMENT_FILE_ENDS'\n"
      "[options]\nDOCUMENT_FILE_ENDS\n";
  EXPECT_EQ(s[0].blocks[3].text, file);
  EXPECT_EQ(s[1].name, "two");
  ASSERT_EQ(s[1].blocks.size(), 3u);
  EXPECT_EQ(s[1].blocks[2].text, file);
  EXPECT_EQ(s[1].blocks[0].hidden, "kestrel sample board\n");
  EXPECT_EQ(s[1].blocks[0].text, "echo b\n  indented\n\n");
  EXPECT_TRUE(s[1].blocks[1].output);
  EXPECT_EQ(s[1].blocks[1].text, "b\n");
}

// A slip in the marking is an error, never a block silently left out.
TEST(DocumentBlocks, AMarkingSlipIsAnError) {
  const struct {
    const char* doc;
    const char* error;
  } cases[] = {
      {"<!-- run: a -->\ntext\n```\necho\n```\n",
       "line 1: the marker is not followed by a fenced block"},
      {"<!-- run: a -->\n```\necho\n", "line 1: the fenced block is never closed"},
      {"x\n<!-- output: a -->\n```\nb\n```\n", "line 2: an output block follows no run block of a"},
      {"<!-- run: a\necho\n", "line 1: the marker's comment is never closed"},
      {"<!-- run: -->\n```\n```\n", "line 1: a marker names its scenario: <!-- run: NAME -->"},
      {"<!-- run: a -->\n```\n```\n<!-- output: a b -->\n```\n```\n",
       "line 4: a marker names its scenario: <!-- output: NAME -->"},
      {"<!-- file: site.toml -->\n```\n```\n",
       "line 1: a file marker names its file and a scenario at least"},
      {"<!-- output: a\nb\n-->\n", "line 1: only a run marker holds commands"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(ReadDocumentScenarios(c.doc, error).empty()) << c.doc;
    EXPECT_EQ(error, c.error) << c.doc;
  }
}

// `text` without the blanks and carriage returns at the ends of its lines, which a reader
// cannot see.
std::string WithoutTrailingBlanks(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(" \r") + 1);
    out += line + (end < text.size() ? "\n" : "");
    start = end + 1;
  }
  return out;
}

// The clock every scenario runs on, from its start on: the morning the documents' outputs show.
constexpr const char* kDocumentClock = "@2027-01-04 11:30:00";

// `text` with every `dir` of `dirs` moved under `root`.
std::string MovedUnder(std::string text, const std::vector<std::string>& dirs,
                       const std::string& root) {
  for (const std::string& dir : dirs) {
    for (size_t at = text.find(dir); at != std::string::npos;
         at = text.find(dir, at + root.size() + dir.size())) {
      text.insert(at, root);
    }
  }
  return text;
}

// Runs `scenario` of `document` in a fresh directory (its HOME and working directory) with
// the programs of the package unpacked at `root`; checks that every command succeeds and that
// every output block is what its run block printed.
void RunScenario(const std::string& document, const DocumentScenario& scenario,
                 const std::string& root) {
  SCOPED_TRACE(document + ": " + scenario.name);
  TempTree tree;
  const std::string home = tree.MakeDir("home");
  std::string script = "set -euo pipefail\n";
  std::vector<std::string> outputs;  // the file each block's output went to
  for (size_t i = 0; i < scenario.blocks.size(); ++i) {
    const DocumentBlock& block = scenario.blocks[i];
    if (block.output) {
      outputs.push_back(outputs.back());
      continue;
    }
    outputs.push_back(tree.Path("out-" + std::to_string(i)));
    script += "exec >'" + outputs.back() + "'\n";
    script += "echo '== " + document + ":" + std::to_string(block.line) + "' >&2\n";
    // The package's own directories are where it was unpacked, and the documents' board
    // directory /srv/bbs and the relay's settings /etc/nodlog are in the scenario's own.
    for (const std::string* text : {&block.hidden, &block.text}) {
      script +=
          MovedUnder(MovedUnder(*text, {"/usr/share/kestrel", "/usr/lib/systemd/system"}, root),
                     {"/srv/bbs", "/etc/nodlog"}, tree.root());
    }
  }
  const std::string script_path = tree.Write("scenario.sh", script);
  std::vector<std::string> env = {"PATH=" + root + "/usr/bin:/usr/bin:/bin", "HOME=" + home,
                                  "LANG=C.UTF-8"};
  for (const std::string& e : testing::FakedClock(kDocumentClock)) env.push_back(e);
  // setsid: the scenario is a process group of its own, so that whatever it leaves running
  // (a relay started with &) is stopped with it.
  const pid_t pid = testing::StartProcess({"/usr/bin/setsid", "/bin/bash", script_path}, env, home,
                                          tree.Path("errors"));
  const int status = testing::WaitProcess(pid, std::chrono::seconds(120));
  kill(-pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(-pid, SIGKILL);
  ASSERT_EQ(status, 0) << "the scenario stopped at the last block named here:\n"
                       << tree.Read("errors");
  for (size_t i = 0; i < scenario.blocks.size(); ++i) {
    if (!scenario.blocks[i].output) continue;
    std::ifstream in(outputs[i], std::ios::binary);
    const std::string printed =
        WithoutTrailingBlanks(std::string(std::istreambuf_iterator<char>(in), {}));
    if (printed != WithoutTrailingBlanks(scenario.blocks[i].text)) {
      ADD_FAILURE() << document << ":" << scenario.blocks[i].line
                    << " is not what the commands print; they print:\n"
                    << printed;
    }
  }
}

// Every scenario of the documents `paths` (relative to the source tree); at least one.
void RunDocuments(const std::vector<std::string>& paths) {
  TempTree package;
  std::string log;
  const std::string root = testing::UnpackDebianPackage(package, log);
  ASSERT_FALSE(root.empty()) << log;
  size_t scenarios = 0;
  for (const std::string& path : paths) {
    std::string error;
    const std::vector<DocumentScenario> found = ReadDocumentScenarios(ReadSource(path), error);
    ASSERT_EQ(error, "") << path;
    for (const DocumentScenario& s : found) RunScenario(path, s, root);
    scenarios += found.size();
  }
  EXPECT_GT(scenarios, 0u) << "no marked command block in the documents";
}

// The documents: README.md and the guide's pages, relative to the source tree.
std::vector<std::string> Documents() {
  std::vector<std::string> docs;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(NODLOG_SOURCE_DIR) + "/docs")) {
    if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
  }
  std::sort(docs.begin(), docs.end());
  docs.insert(docs.begin(), "README.md");
  return docs;
}

// A heading's anchor as the rendered page names it: lower case, blanks as '-', other
// punctuation than '-' and '_' left out.
std::string Anchor(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// Every link between the documents leads to a file that is there and, with a '#', to a
// heading of it: moving a section cannot leave a link behind.
TEST(DocumentLinks, EveryLinkLeadsToAFileAndHeadingThatAreThere) {
  static const std::regex kLink(R"(\]\(([^)#:]*)(#[^)]*)?\))");
  static const std::regex kHeading(R"((^|\n)#+ ([^\n]*))");
  size_t links = 0;
  for (const std::string& doc : Documents()) {
    const std::string text = ReadSource(doc);
    for (std::sregex_iterator i(text.begin(), text.end(), kLink), end; i != end; ++i) {
      const std::filesystem::path from = std::filesystem::path(doc).parent_path();
      const std::string file = (*i)[1].str();
      const std::string target = file.empty() ? doc : (from / file).lexically_normal().string();
      ++links;
      ASSERT_TRUE(std::filesystem::exists(std::string(NODLOG_SOURCE_DIR) + "/" + target))
          << doc << " links to " << (*i)[0] << ", which is not there";
      if (!(*i)[2].matched) continue;
      const std::string shown = ReadSource(target);
      std::set<std::string> anchors;
      for (std::sregex_iterator h(shown.begin(), shown.end(), kHeading); h != end; ++h) {
        anchors.insert(Anchor((*h)[2].str()));
      }
      EXPECT_TRUE(anchors.count((*i)[2].str().substr(1)))
          << doc << " links to " << (*i)[0] << ": no such heading in " << target;
    }
  }
  EXPECT_GT(links, 10u);
}

TEST(DocumentCommands, ReadmeQuickStartsRunAsWritten) { RunDocuments({"README.md"}); }

TEST(DocumentCommands, GuideExamplesRunAsWritten) {
  std::vector<std::string> guide = Documents();
  guide.erase(guide.begin());  // README.md
  RunDocuments(guide);
}

}  // namespace
}  // namespace nodlog
