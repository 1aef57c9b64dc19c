#ifndef NODLOG_TESTS_DOCUMENT_BLOCKS_H_
#define NODLOG_TESTS_DOCUMENT_BLOCKS_H_

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodlog::testing {

// The command examples of a Markdown document that a test runs, marked by an HTML comment
// (which the reader of the rendered page does not see) on the line before a fenced block:
//
//   <!-- run: NAME... -->     the block holds shell commands of each scenario NAME
//   <!-- output: NAME -->     the block is what the scenario's last run block prints
//   <!-- file: PATH NAME... -->  the block is the file PATH, written there (its directory
//                                made) in each scenario
//   <!-- run: NAME            commands up to the line "-->" run first, unseen: the context
//   kestrel sample board         an example needs that the text around it gives in words
//   -->                          (PCBoard's part of a call, say); without a fenced block
//                                after it, they are a block of their own
//
// A marker and its fence may be indented (a block inside a list item); the fence's own
// indentation is taken off every line of the block. What an unmarked fenced block holds is
// never read as a marker. The blocks of one scenario run in the order they stand, in one
// shell.
struct DocumentBlock {
  bool output = false;  // an output block, else commands to run
  std::string hidden;   // run before `text`, unseen
  std::string text;     // a file block's text is the command that writes the file
  int line = 0;         // of the block's first line, from 1
};

struct DocumentScenario {
  std::string name;
  std::vector<DocumentBlock> blocks;
};

// The scenarios of `markdown`, in the order of their first block. A marker that is not
// followed by a fenced block, a fence left open, an output block that follows no run block of
// its scenario or a marker without a name is an error: `error` says where, and the result is
// empty.
inline std::vector<DocumentScenario> ReadDocumentScenarios(const std::string& markdown,
                                                           std::string& error) {
  std::vector<std::string> lines;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto indent_of = [](const std::string& s) { return s.find_first_not_of(' '); };
  auto stripped = [&](const std::string& s) {
    const size_t i = indent_of(s);
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  std::vector<DocumentScenario> scenarios;
  std::map<std::string, size_t> index;
  auto fail = [&](size_t i, const std::string& why) {
    error = "line " + std::to_string(i + 1) + ": " + why;
    return std::vector<DocumentScenario>{};
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string marker = stripped(lines[i]);
    if (marker.rfind("```", 0) == 0) {
      // An unmarked fenced block: what it shows is text, markers included.
      const std::string fence = marker.substr(0, marker.find_first_not_of('`'));
      for (++i; i < lines.size() && stripped(lines[i]) != fence; ++i) {
      }
      continue;
    }
    std::string kind;
    for (const char* k : {"run", "output", "file"}) {
      if (marker.rfind(std::string("<!-- ") + k + ":", 0) == 0) kind = k;
    }
    if (kind.empty()) continue;
    const size_t at = i;
    DocumentBlock block;
    block.output = kind == "output";
    std::string words = marker.substr(marker.find(':') + 1);
    const size_t close = words.find("-->");
    if (close != std::string::npos) {
      words.resize(close);
    } else {
      if (kind != "run") return fail(at, "only a run marker holds commands");
      for (++i; i < lines.size() && stripped(lines[i]) != "-->"; ++i) {
        block.hidden += stripped(lines[i]) + "\n";
      }
      if (i == lines.size()) return fail(at, "the marker's comment is never closed");
    }
    std::vector<std::string> names;
    std::istringstream split(words);
    for (std::string word; split >> word;) names.push_back(word);
    std::string path;
    if (kind == "file" && !names.empty()) {
      path = names.front();
      names.erase(names.begin());
    }
    if (names.empty() || (kind == "output" && names.size() > 1)) {
      return fail(at, kind == "file" ? "a file marker names its file and a scenario at least"
                                     : "a marker names its scenario: <!-- " + kind + ": NAME -->");
    }
    const bool fenced = i + 1 < lines.size() && stripped(lines[i + 1]).rfind("```", 0) == 0;
    if (!fenced && block.hidden.empty()) {
      return fail(at, "the marker is not followed by a fenced block");
    }
    block.line = static_cast<int>(fenced ? i + 3 : at + 1);
    if (fenced) {
      ++i;
      const size_t fence_indent = indent_of(lines[i]);
      for (++i; i < lines.size() && stripped(lines[i]) != "```"; ++i) {
        const size_t own = indent_of(lines[i]);
        block.text +=
            (own == std::string::npos ? "" : lines[i].substr(std::min(own, fence_indent)));
        block.text += "\n";
      }
      if (i == lines.size()) return fail(at, "the fenced block is never closed");
    }
    if (kind == "file") {
      block.text = "mkdir -p \"$(dirname '" + path + "')\" && cat > '" + path +
                   "' <<'DOCUMENT_FILE_ENDS'\n" + block.text + "DOCUMENT_FILE_ENDS\n";
    }
    for (const std::string& name : names) {
      auto [it, made] = index.emplace(name, scenarios.size());
      if (made) scenarios.push_back({name, {}});
      DocumentScenario& scenario = scenarios[it->second];
      if (block.output && (scenario.blocks.empty() || scenario.blocks.back().output)) {
        return fail(at, "an output block follows no run block of " + name);
      }
      scenario.blocks.push_back(block);
    }
  }
  return scenarios;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_DOCUMENT_BLOCKS_H_
