// kestrel serve: the board live on the web, read-only.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <ostream>
#include <sstream>
#include <string>

#include "kestrel/commands/commands.h"
#include "kestrel/commands/history_cli.h"
#include "kestrel/commands/history_commands.h"
#include "kestrel/serve/board_feed.h"
#include "kestrel/serve/http_server.h"
#include "kestrel/serve/listen_address.h"
#include "kestrel/serve/site.h"
#include "kestrel/views/html_page.h"
#include "platform/cp437.h"
#include "records/hidden_names.h"

namespace nodlog::kestrel {
namespace {

// The most that --max-connections and --max-streams take: each connection holds a
// descriptor.
constexpr int kMostConnections = 4096;

// The board's readings for the site, by the commands' own code, each run with an Invocation
// of its own (the site asks from several threads at once); what cannot be read is Unavailable.
serve::Sources MakeSources(const ServeOptions& options, const Invocation& base,
                           const std::string& working_dir) {
  serve::Sources sources;
  // The hidden names are copied into the lambda, and the sources below copy the lambda in turn, so
  // none of them refers back to `options`.
  const auto query_of = [hide = options.hide](const serve::CallsQuery& calls) {
    HistoryQuery q;
    q.node = calls.node;
    q.since = calls.since;
    q.until = calls.until;
    q.last = calls.last;
    q.hide = hide;
    return q;
  };
  // Runs `read` with an Invocation of its own; CommandError becomes Unavailable.
  const auto run = [environment = base.environment, working_dir](const auto& read) {
    // Both streams live only for one run. What a command says on `err` is dropped with them, and
    // the exit status in `inv` is not looked at: a reading fails only by throwing.
    std::ostringstream out, err;
    Invocation inv{out, err, environment, kExitDone, "kestrel serve", working_dir};
    try {
      return read(inv);
    } catch (const CommandError& e) {
      throw serve::Unavailable{e.text};
    }
  };
  sources.who_json = NodesJson;
  sources.calls_json = [run, query_of](const serve::CallsQuery& calls) {
    return run([&](Invocation& inv) {
      CallersOptions callers;
      callers.query = query_of(calls);
      callers.json = true;
      callers.for_callers = true;
      RunCallers(callers, inv);
      // The cast holds only because `run` puts an ostringstream behind inv.out; another kind of
      // stream there would make this undefined.
      return static_cast<std::ostringstream&>(inv.out).str();
    });
  };
  sources.calls_html = [run, query_of](const serve::CallsQuery& calls) {
    return run([&](Invocation& inv) {
      const CallHistory history = ReadCallHistory(query_of(calls), inv);
      std::string html = CallsTableHtml(history.calls, /*for_callers=*/true);
      // Logs that could not be read do not spoil the table: each problem follows it as a
      // paragraph, converted to UTF-8 first and then escaped.
      for (const std::string& problem : history.problems) {
        html += "<p class=\"unreadable\">" + HtmlEscape(Cp437StringToUtf8(problem)) + "</p>\n";
      }
      return html;
    });
  };
  sources.stats_html = [run, query_of](const serve::CallsQuery& calls) {
    return run([&](Invocation& inv) { return StatsChartsHtml(query_of(calls), inv); });
  };
  sources.bulletin_html = [run](int node) {
    return run([&](Invocation& inv) {
      // With an empty file name the node alone decides which bulletin is found.
      BulletinPlace place = ResolveBulletin("", node, inv);
      // Callers are told the DOS path alone, not where the host keeps it.
      if (const size_t host = place.shown.find(" (/"); host != std::string::npos) {
        // "C:\BLT\W.BLT (/srv/c/blt/w.blt)" is cut to "C:\BLT\W.BLT". place.host stays whole for
        // the open, and the errors of BulletinScreenHtml use the shortened name.
        place.shown.resize(host);
      }
      return BulletinScreenHtml(place);
    });
  };
  // A query with nothing but the hidden names, so that the keys come from CallFilter's own rule
  // and match what the call readings hide.
  HistoryQuery hide;
  hide.hide = options.hide;
  sources.hide_keys = CallFilter::HiddenKeys(hide);
  sources.excluded = ExcludedNames(base.environment);
  return sources;
}

}  // namespace

void RunServe(const ServeOptions& options, Invocation& inv) {
  sockaddr_storage address{};
  // Done before signals are touched or a descriptor is opened, so a bad address needs no cleaning
  // up.
  if (std::string error; !serve::ParseListenAddress(options.listen, address, error)) {
    throw CommandError{"--listen " + options.listen + ": " + error, kExitUsage};
  }
  // SIGTERM and SIGINT end the serving; every thread started below has them blocked, and
  // the board's watch reads them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGHUP);
  // A signal descriptor delivers only signals that are blocked; unblocked, their default action
  // would end the process before anything was read.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  const int stop_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (stop_fd < 0) throw CommandError{"no signal descriptor"};
  // A write to a connection that the browser has closed then fails with an error instead of
  // killing the server.
  signal(SIGPIPE, SIG_IGN);

  serve::Limits limits;
  if (options.connections > 0) limits.connections = options.connections;
  if (options.streams > 0) limits.streams = options.streams;
  const std::string working_dir = inv.WorkingDir();
  const serve::Sources sources = MakeSources(options, inv, working_dir);
  serve::BoardFeed feed(inv.environment, working_dir, sources);
  // The first reading comes before the server starts, so that there is a snapshot to publish and
  // to answer from.
  feed.Read();
  const serve::Site site(feed, sources, BoardTitle(options.title, inv.environment));
  // The handler keeps a reference to `site`, which must therefore be declared earlier and so be
  // destroyed later than the server.
  serve::HttpServer server(
      [&site](std::string_view path, std::string_view query) { return site.Answer(path, query); },
      std::string(serve::Site::kEventsPath), limits);
  if (std::string error; !server.Start(address, error)) {
    close(stop_fd);
    throw CommandError{"cannot listen on " + options.listen + ": " + error};
  }
  server.Publish(serve::Site::kBoardEvent, feed.Current().board_html);
  // The port is asked of the server once it has started. The line is flushed because Follow comes
  // next, and a script reading a pipe would otherwise not see the address.
  inv.out << "kestrel serve: " << serve::AddressUrl(address, server.Port()) << " (read-only)"
          << std::endl;
  // A board that cannot be read now is no reason to stop, as Follow goes on publishing later
  // snapshots.
  if (!feed.Current().readable) inv.Say(feed.Current().why + "; serving all the same");
  feed.Follow(stop_fd, [&server](const serve::BoardSnapshot& now) {
    server.Publish(serve::Site::kBoardEvent, now.board_html);
  });
  // Reached when Follow returns; the descriptor it was given is closed last.
  server.Stop();
  close(stop_fd);
}

void AddServeOptions(CLI::App& command, ServeOptions& options) {
  // Set before the option is bound, so that it holds when --listen is not given.
  options.listen = serve::kDefaultListen;
  command.add_option("--listen", options.listen,
                     "ADDRESS:PORT to listen on (default " + serve::kDefaultListen +
                         ", loopback alone; [::1]:PORT for IPv6)");
  // Each --hide takes one name. Without allow_extra_args(false) a repeatable option would also
  // swallow the words after that name.
  command.add_option("--hide", options.hide, "never show this caller (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  AddTitleOption(command, options.title);
  // Made only to quote its defaults in the help, which thus agree with those RunServe starts from.
  const serve::Limits limits;
  // The range starts at 1, which leaves zero free to mean "not given" in RunServe.
  command
      .add_option("--max-connections", options.connections,
                  "connections open at once (default " + std::to_string(limits.connections) + ")")
      ->check(CLI::Range(1, kMostConnections))
      ->type_name("N");
  command
      .add_option("--max-streams", options.streams,
                  "pages kept current at once (default " + std::to_string(limits.streams) + ")")
      ->check(CLI::Range(1, kMostConnections))
      ->type_name("N");
}

}  // namespace nodlog::kestrel
