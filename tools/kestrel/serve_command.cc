// kestrel serve: the board live on the web, read-only.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "kestrel/commands.h"
#include "kestrel/history_cli.h"
#include "kestrel/serve/board_feed.h"
#include "kestrel/serve/http_server.h"
#include "kestrel/serve/listen_address.h"
#include "kestrel/serve/site.h"
#include "platform/cp437.h"

namespace nodlog::kestrel {
namespace {

// The most that --max-connections and --max-streams take: each connection holds a
// descriptor.
constexpr int kMostConnections = 4096;

}  // namespace

// Serves until a stop signal. The feed, the site and the server are declared in the order they
// depend on each other, so they are destroyed in reverse and the server, whose handler refers to
// the site, goes first.
void RunServe(const ServeOptions& options, Invocation& inv) {
  sockaddr_storage address{};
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
  // signalfd needs the signals blocked: otherwise they would take their default action and end the
  // process at once, without the shutdown at the end of this function. SIGHUP is handled in the
  // same way as the other two.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  const int stop_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (stop_fd < 0) throw CommandError{"no signal descriptor"};
  // Writing to a connection that the client has closed would otherwise kill the process; now the
  // write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  serve::Limits limits;
  // The options accept 1 and up, so a 0 here means not given and keeps the default of Limits.
  if (options.connections > 0) limits.connections = options.connections;
  if (options.streams > 0) limits.streams = options.streams;
  const std::string working_dir = inv.WorkingDir();
  serve::BoardFeed feed(inv.environment, working_dir, options.hide);
  // Read before the server starts, so that the first request already finds a board.
  feed.Read();
  const serve::Site site(feed, inv.environment, working_dir, options.hide,
                         BoardTitle(options.title, inv.environment));
  serve::HttpServer server(
      [&site](std::string_view path, std::string_view query) { return site.Answer(path, query); },
      std::string(serve::Site::kEventsPath), limits);
  if (std::string error; !server.Start(address, error)) {
    close(stop_fd);
    throw CommandError{"cannot listen on " + options.listen + ": " + error};
  }
  server.Publish(serve::Site::kBoardEvent, feed.Current().board_html);
  // The port is asked of the server, since the one in `address` may be 0. std::endl flushes, so a
  // program reading the output through a pipe sees the URL while the command runs on.
  inv.out << "kestrel serve: " << serve::AddressUrl(address, server.Port()) << " (read-only)"
          << std::endl;
  if (!feed.Current().readable) inv.Say(feed.Current().why + "; serving all the same");
  // Holds this thread while the board is served. stop_fd has to stay open until it returns, which
  // is why the close comes last.
  feed.Follow(stop_fd, [&server](const serve::BoardSnapshot& now) {
    server.Publish(serve::Site::kBoardEvent, now.board_html);
  });
  server.Stop();
  close(stop_fd);
}

void AddServeOptions(CLI::App& command, ServeOptions& options) {
  options.listen = serve::kDefaultListen;
  command.add_option("--listen", options.listen,
                     "ADDRESS:PORT to listen on (default " + serve::kDefaultListen +
                         ", loopback alone; [::1]:PORT for IPv6)");
  // Each --hide takes one name; without allow_extra_args(false), "--hide A B" would take B as a
  // second name.
  command.add_option("--hide", options.hide, "never show this caller (repeatable)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  AddTitleOption(command, options.title);
  // Made only to read the defaults, so the help text follows the values RunServe uses.
  const serve::Limits limits;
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
