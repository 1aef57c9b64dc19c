/*
 * Declares options that several commands share and binds them to storage the caller owns. The
 * setters keep references to that storage and write to it during parsing, so it must stay in place
 * until then. Validators run before the setters and turn bad text into a command-line error, which
 * is why the setters convert without checking again. A rule that spans both dates needs its own
 * call once both are stored.
 */
#include "kestrel/commands/history_cli.h"

#include <CLI/CLI.hpp>

#include "support/strings.h"

namespace nodlog::kestrel {

void AddDateOption(CLI::App& command, const std::string& name, std::optional<CallDate>& date,
                   const std::string& what) {
  command
      .add_option_function<std::string>(
          name, [&date](const std::string& text) { date = ParseDateOption(text, Today()); }, what)
      ->type_name("DATE")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // To CLI11 an empty result means accepted, and any other text is the error message.
            // The validator's own empty description keeps --help at plain DATE.
            return ParseDateOption(text, Today())
                       ? ""
                       : text +
                             " is not a day (MM-DD-YYYY, MM-DD-YY, YYYY-MM-DD, today or "
                             "yesterday)";
          },
          ""));
}

void AddQueryOptions(CLI::App& command, HistoryQuery& query) {
  command
      .add_option_function<int>(
          "--node", [&query](int n) { query.node = n; }, "this node's caller log only")
      ->type_name("N");
  // Without allow_extra_args(false) a vector option would also swallow the words after its first
  // value; this way each --hide takes one name.
  command.add_option("--hide", query.hide, "leave out this caller's calls (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  command.add_flag("--sysop", query.with_sysop,
                   "take the sysop's calls too (USERS record 1, hidden as in the bulletins)");
}

// The returned option is what AddRefreshOption needs to tie --refresh to --html.
CLI::Option* AddHtmlOption(CLI::App& command, std::optional<std::string>& path,
                           const std::string& what) {
  return command
      .add_option_function<std::string>(
          "--html", [&path](const std::string& p) { path = p; }, what)
      ->type_name("FILE");
}

void CheckWholeNumber(CLI::Option& option, size_t most,
                      const std::function<std::string(const std::string& text)>& complaint) {
  // The length limit comes before the conversion: for 86400 it is five digits, so "000001" is
  // refused, and so is a digit string too long for std::stoul.
  const size_t digits = std::to_string(most).size();
  option.check(CLI::Validator(
      [most, digits, complaint](std::string& text) -> std::string {
        const bool whole = !text.empty() && text.size() <= digits &&
                           text.find_first_not_of("0123456789") == std::string::npos;
        // Text that is not a whole number becomes 0, which the range test below refuses, so "",
        // "0" and "5m" all end in the same complaint.
        const size_t n = whole ? std::stoul(text) : 0;
        return n >= 1 && n <= most ? "" : complaint(text);
      },
      ""));
}

void AddRefreshOption(CLI::App& command, std::optional<int>& seconds, CLI::Option* html) {
  CLI::Option* refresh =
      command
          .add_option_function<std::string>(
              "--refresh", [&seconds](const std::string& text) { seconds = std::stoi(text); },
              "with --html: the page reloads itself every SECONDS seconds")
          ->type_name("SECONDS");
  CheckWholeNumber(*refresh, static_cast<size_t>(kMaxRefreshSeconds), [](const std::string& text) {
    return "--refresh takes a whole number of seconds from 1 to " +
           std::to_string(kMaxRefreshSeconds) + ", not " + text;
  });
  // CLI11 then refuses --refresh on a command line without --html.
  refresh->needs(html);
}

void AddTitleOption(CLI::App& command, std::optional<std::string>& title) {
  command
      .add_option_function<std::string>(
          "--title", [&title](const std::string& t) { title = t; },
          "the board's name on the page (default: KESTREL_TITLE)")
      ->type_name("TEXT");
}

void CheckDateRange(const HistoryQuery& query) {
  // Equal days pass, as a range of one day, and a range with only one end given is not checked.
  if (query.since && query.until && *query.since > *query.until) {
    throw CLI::ValidationError("--since " + DateText(*query.since) + " is after --until " +
                               DateText(*query.until) + ": no day is in that range");
  }
}

std::string BoardTitle(const std::optional<std::string>& title,
                       const std::vector<std::string>& environment) {
  // A title given as empty text still counts as given, so the environment is not consulted.
  if (title) return *title;
  return EnvironmentValue(environment, "KESTREL_TITLE").value_or("");
}

}  // namespace nodlog::kestrel
