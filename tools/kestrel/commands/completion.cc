/*
 * Walks the declared CLI11 command tree and prints it as a bash script with one case arm per
 * subcommand. Each app is first reduced to three strings (its option words, the arms for option
 * values, the completer of its positional), which are then pasted into the script text. The script
 * carries its answers as fixed text, so a change to the declared commands shows only once it is
 * generated again.
 */
#include "kestrel/commands/completion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace nodlog::kestrel {
namespace {

// How bash completes a value whose text in --help is `text`: "-f", "-d", "-W 'a b'", or
// nothing.
std::string ValueCompletion(const std::string& text) {
  const size_t open = text.find('{');
  const size_t close = text.find('}', open);
  // Braces are tried before FILE and DIR, so a choice completes as its words:
  // "{auto,always,never}" gives -W 'auto always never'.
  if (open != std::string::npos && close != std::string::npos) {
    std::string words = text.substr(open + 1, close - open - 1);
    for (char& c : words) {
      if (c == ',') c = ' ';
    }
    return "-W '" + words + "'";
  }
  if (text.find("FILE") != std::string::npos) return "-f";
  if (text.find("DIR") != std::string::npos) return "-d";
  return "";
}

// The option text replaces the type name, as in --help. The type name includes the validators'
// descriptions, which is how a {a,b} choice can appear in it.
std::string ShownText(const CLI::Option& option) {
  return option.get_option_text().empty() ? option.get_type_name() : option.get_option_text();
}

// The long options of a command, the `case $prev in` arms for those that take a value, and
// what completes its positional.
struct Options {
  std::string words;
  std::string values;
  std::string positional;  // "-f", "-d" or nothing
};

Options OptionsOf(const CLI::App& command) {
  Options o;
  // The options that take a value, grouped by how it completes, in the order first met.
  std::vector<std::pair<std::string, std::string>> arms;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_group().empty()) continue;  // hidden
    if (!option->nonpositional()) {
      // A positional is judged by its name, and the first one that yields a completer wins: NODE
      // yields nothing and leaves the place open.
      if (o.positional.empty()) o.positional = ValueCompletion(option->get_name());
      continue;
    }
    for (const std::string& name : option->get_lnames()) {
      o.words += (o.words.empty() ? "--" : " --") + name;
      // The flag's name is already among the words, so it is still offered; it only gets no value
      // arm.
      if (option->get_expected_max() == 0) continue;  // a flag
      const std::string how = ValueCompletion(ShownText(*option));
      auto arm =
          std::find_if(arms.begin(), arms.end(), [&how](const auto& a) { return a.first == how; });
      // The insertion can move the vector's storage, so the iterator is taken anew from its
      // result.
      if (arm == arms.end()) arm = arms.insert(arms.end(), {how, ""});
      arm->second += (arm->second.empty() ? "--" : " | --") + name;
    }
  }
  for (const auto& [how, names] : arms) {
    // One arm reads --html) COMPREPLY=($(compgen -f -- "$cur")); return ;; and its return keeps
    // option names from being offered where a value belongs.
    o.values += "        " + names + ") " +
                (how.empty() ? "COMPREPLY=()" : "COMPREPLY=($(compgen " + how + " -- \"$cur\"))") +
                "; return ;;\n";
  }
  return o;
}

}  // namespace

std::string BashCompletion(const CLI::App& app) {
  std::string names;
  // With a filter, get_subcommands lists the declared commands; without one it would list only
  // those parsed.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    names += (names.empty() ? "" : " ") + command->get_name();
  }
  std::string alternatives = names;
  // The search resumes past the three characters of " | "; resuming any sooner would find the
  // space just written and never end.
  for (size_t at = alternatives.find(' '); at != std::string::npos;
       at = alternatives.find(' ', at + 3)) {
    alternatives.replace(at, 1, " | ");
  }
  std::string script =
      "# bash completion for kestrel: its commands, then each command's options. Written by\n"
      "# the build from kestrel's command table (kestrel --bash-completion).\n"
      "_kestrel() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local command=\"\" word\n"
      "  for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
      "    case $word in\n"
      "      " +
      alternatives +
      ") command=$word; break ;;\n"
      "    esac\n"
      "  done\n"
      "  local options=\"\" positional=\"\"\n"
      "  case $command in\n"
      "    \"\") COMPREPLY=($(compgen -W \"" +
      names + " " + OptionsOf(app).words + "\" -- \"$cur\")); return ;;\n";
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    const Options o = OptionsOf(*command);
    script += "    " + command->get_name() + ")\n";
    if (!o.values.empty()) script += "      case $prev in\n" + o.values + "      esac\n";
    script += "      options=\"" + o.words + "\" positional=\"" + o.positional + "\"";
    // A command's own commands (kestrel sample logon) right after its name.
    std::string calls;
    for (const CLI::App* call : command->get_subcommands([](const CLI::App*) { return true; })) {
      calls += " " + call->get_name();
    }
    if (!calls.empty()) {
      // The list starts with a space, so it can be appended straight to the option words.
      script += "\n      [[ $prev != " + command->get_name() + " ]] || options+=\"" + calls + "\"";
    }
    script += " ;;\n";
  }
  script +=
      "  esac\n"
      "  COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  [[ -z $positional || $cur == -* ]] || COMPREPLY+=($(compgen $positional -- \"$cur\"))\n"
      "}\n"
      "complete -F _kestrel kestrel\n";
  return script;
}

}  // namespace nodlog::kestrel
