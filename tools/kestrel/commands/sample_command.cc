// kestrel sample: the sample board, and PCBoard's part of a call on it.
#include <CLI/CLI.hpp>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "board/board.h"
#include "board/sample_board.h"
#include "board/standard_board.h"
#include "kestrel/commands/commands.h"
#include "kestrel/reading/package_config.h"
#include "platform/path_map.h"

namespace nodlog::kestrel {
namespace {

namespace sample = board::sample;

// `text` for a POSIX shell, in single quotes.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void WriteBoard(const SampleOptions& options, Invocation& inv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form keeps a failure here from leaving as a filesystem exception; it is turned
  // into a CommandError that names DIR.
  const fs::path dir = fs::absolute(options.dir, ec);
  if (ec) throw CommandError{options.dir + ": " + ec.message()};
  // A missing directory passes. The order of the tests matters: a plain file is refused by
  // is_directory before is_empty is asked about it.
  if (fs::exists(dir, ec) && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec))) {
    throw CommandError{options.dir +
                       ": not an empty directory; the sample board is written into a new or "
                       "empty one, so that it never mixes with a real board's files"};
  }
  try {
    // The subdirectory "c" stands for drive C:, and it is this path, not DIR itself, that
    // KESTREL_DRIVE_C must name afterwards.
    sample::WriteSampleBoard(board::Board(dir / "c"), options.nodes);
  } catch (const std::exception& e) {
    throw CommandError{options.dir + ": " + e.what()};
  }
  // The export line is meant to be pasted into a shell, so the host path, which may hold blanks or
  // quotes, goes through ShellQuoted.
  inv.out << "Sample board written in " << dir.string() << ": drive C: is " << (dir / "c").string()
          << ", the package is in " << board::standard::kHome << ", " << options.nodes
          << (options.nodes == 1 ? " node" : " nodes")
          << ", the callers in USERS records 1 (the sysop) to 6. Run on it with\n"
          << "  export KESTREL_DRIVE_C=" << ShellQuoted((dir / "c").string())
          << " KESTREL='C:\\KESTREL'\n";
}

// The sample board of the environment's drive C:.
board::Board SampleBoard(const Invocation& inv) {
  const PathMap map(inv.environment, inv.WorkingDir());
  const auto root = map.DriveRoot('C');
  if (!root) {
    throw CommandError{
        "drive C: is not mapped: set KESTREL_DRIVE_C to the sample board's drive C: (kestrel "
        "sample DIR says it)"};
  }
  board::Board b(*root);
  // This test stands before every call that PlayCall plays, since those change the board's files.
  // A drive C: that holds some other board is refused while it is still untouched.
  if (!sample::IsSampleBoard(b)) {
    throw CommandError{std::string(board::standard::kUsersPath) + " on drive C: (" + *root +
                       ") is not the sample board's USERS file: calls are played only on a "
                       "board that kestrel sample wrote"};
  }
  return b;
}

void PlayCall(const SampleOptions& options, Invocation& inv) {
  // Kept outside the try block, because SampleBoard already reports its failures as CommandError
  // with a full text.
  const board::Board b = SampleBoard(inv);
  const std::string node = std::to_string(options.node);
  try {
    // The names compared here are those of the subcommands in AddSampleOptions. The last branch
    // takes whatever is left, which is "rest" today, so a new subcommand needs a branch of its own
    // before it.
    if (options.call == "logon") {
      const std::string name =
          sample::LogOn(b, options.node, options.record, options.time, options.speed);
      inv.out << "node " << node << ": " << name << " logs on at " << options.time << ", "
              << options.speed << " bps (" << board::standard::NodeDir(options.node)
              << "\\PCBOARD.SYS, " << board::standard::CallerLog(options.node)
              << "); the log-on step runs: nodlog " << node << ":ON\n";
    } else if (options.call == "logoff") {
      const std::string name = sample::LogOff(b, options.node, options.time, options.minutes);
      inv.out << "node " << node << ": " << name << " logs off at " << options.time << " after "
              << options.minutes << " minutes (" << board::standard::CallerLog(options.node)
              << "); the log-off step runs: nodlog " << node << ":OFF\n";
    } else if (options.call == "detail") {
      sample::Detail(b, options.node, options.text);
      inv.out << "node " << node << ": " << options.text << " ("
              << board::standard::CallerLog(options.node) << ")\n";
    } else {
      sample::Rest(b, options.node);
      inv.out << "node " << node << ": " << board::standard::NodeDir(options.node)
              << "\\PCBOARD.SYS at rest, no caller on line\n";
    }
  } catch (const std::exception& e) {
    throw CommandError{e.what()};
  }
}

// HH:MM, as PCBoard writes a time.
std::string CheckTime(const std::string& text) {
  // The length is tested first, so the indexes after it exist. The casts are needed because
  // isdigit is undefined for negative char values, which bytes above 127 can be.
  const bool shaped = text.size() == 5 && text[2] == ':' &&
                      std::isdigit(static_cast<unsigned char>(text[0])) &&
                      std::isdigit(static_cast<unsigned char>(text[1])) &&
                      std::isdigit(static_cast<unsigned char>(text[3])) &&
                      std::isdigit(static_cast<unsigned char>(text[4]));
  // Only a well-shaped text reaches stoi, which therefore sees two digits and cannot throw.
  // "23:59" passes, "24:00" fails on the hour, and "9:12" fails on the shape.
  if (!shaped || std::stoi(text.substr(0, 2)) > 23 || std::stoi(text.substr(3)) > 59) {
    return "a time of day as HH:MM (09:12)";
  }
  // To CLI11 an empty result means that the value is accepted; other text is the error shown.
  return "";
}

// The connect speed: the digits PCBOARD.SYS holds, at most five.
std::string CheckSpeed(const std::string& text) {
  // "14400" passes; "115200" has six digits and is refused, as are an empty text and a sign.
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  return digits ? "" : "a connect speed of 1 to 5 digits (14400)";
}

void AddNode(CLI::App& call, SampleOptions& options) {
  // The four calls share this one field, which is no conflict because at most one of them can be
  // given on a command line.
  call.add_option("NODE", options.node, "the node")->required()->check(CLI::Range(1, kMaxNodes));
}

}  // namespace

void AddSampleOptions(CLI::App& command, SampleOptions& options) {
  // Not marked as required, since a call is given without it; the callback at the end decides when
  // it must be there.
  auto* dir = command.add_option("DIR", options.dir,
                                 "write the sample board into this new or empty directory");
  // Tied to DIR because the number of nodes matters only when a board is written; with a call it
  // would have no effect.
  command.add_option("--nodes", options.nodes, "the number of nodes (3 unless given)")
      ->check(CLI::Range(1, kMaxNodes))
      ->needs(dir);
  command.require_subcommand(0, 1);

  CLI::App* logon = command.add_subcommand(
      "logon", "a caller logs on: the node's PCBOARD.SYS and the log-on in its caller log");
  AddNode(*logon, options);
  logon->add_option("RECORD", options.record, "the caller's USERS record (1 is the sysop)")
      ->required();
  logon->add_option("TIME", options.time, "the time of the log-on, HH:MM")
      ->required()
      ->check(CheckTime);
  logon->add_option("SPEED", options.speed, "the connect speed (14400)")
      ->required()
      ->check(CheckSpeed);

  CLI::App* logoff = command.add_subcommand(
      "logoff", "the caller on line leaves: minutes used, \"Off Normally\" and the rule");
  AddNode(*logoff, options);
  logoff->add_option("TIME", options.time, "the time of the log-off, HH:MM")
      ->required()
      ->check(CheckTime);
  logoff->add_option("MINUTES", options.minutes, "the minutes used")
      ->required()
      ->check(CLI::Range(0, 9999));

  CLI::App* detail = command.add_subcommand(
      "detail", "what the caller on line did, as a detail line of the node's caller log");
  AddNode(*detail, options);
  detail->add_option("TEXT", options.text, "the line, such as \"Message Left: #12\"")->required();

  CLI::App* rest =
      command.add_subcommand("rest", "the node's PCBOARD.SYS at rest, as after a call");
  AddNode(*rest, options);

  for (CLI::App* call : {logon, logoff, detail, rest}) {
    // `call` is captured by value, as the loop variable is gone when the parser runs this, while
    // `options` is held by reference and must outlive the parse. If no subcommand is parsed,
    // options.call keeps its empty value, which RunSample takes as the order to write a board.
    call->parse_complete_callback([&options, call] { options.call = call->get_name(); });
  }
  // DIR and a call exclude each other and one of them must be there. "kestrel sample" alone fails
  // the first test, and "kestrel sample DIR rest 1" fails the second.
  command.callback([&command, dir] {
    if (command.get_subcommands().empty() && dir->count() == 0) {
      throw CLI::RequiredError("DIR, or a call: logon, logoff, detail or rest");
    }
    if (!command.get_subcommands().empty() && dir->count() != 0) {
      throw CLI::ValidationError("DIR", "a call is played on the board of KESTREL_DRIVE_C");
    }
  });
}

void RunSample(const SampleOptions& options, Invocation& inv) {
  if (options.call.empty()) {
    WriteBoard(options, inv);
  } else {
    PlayCall(options, inv);
  }
}

}  // namespace nodlog::kestrel
