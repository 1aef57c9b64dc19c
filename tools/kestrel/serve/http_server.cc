/*
 * Serves pages and one event stream address over libmicrohttpd. The library's threads take each
 * request through OnRequestLine, OnRequest and OnCompleted; OnRequest checks the limits and then
 * either queues the route handler's answer or opens a stream. A stream with nothing to send parks
 * itself and its connection is suspended, until Publish, a heartbeat or Stop resumes it and
 * ReadStream looks again at what is new. A sweeper thread sends the heartbeats and cuts off
 * clients that are late with a request. All of these meet in HttpServer::State, whose mutex guards
 * the connections, the streams and the latest event.
 */
#include "kestrel/serve/http_server.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace nodlog::kestrel::serve {
namespace {

using Clock = std::chrono::steady_clock;

// libmicrohttpd's threads: each runs epoll over its share of the connections.
constexpr unsigned kThreads = 4;
// Connections past the limit that are still answered 503 before the library closes them
// unanswered.
constexpr unsigned kConnectionsOverLimit = 64;
// How often the request clock and the heartbeats are looked at.
constexpr std::chrono::milliseconds kSweepPeriod{250};
// An event stream's client may keep its window shut this long before it is dropped.
constexpr unsigned kStreamStallSeconds = 60;
// The most of an event that one call of the library takes.
constexpr size_t kStreamBlock = size_t{16} * 1024;

// A connection, from its accepting to its close.
struct Connection {
  // Borrowed from the library for the sweeper's use; it stays -1 when the library does not tell
  // it, and the sweeper then passes the connection by.
  int fd = -1;
  // When the client started to owe a request: the connection, or the end of the last answer.
  Clock::time_point owing_since = Clock::now();
  // While this is set the request clock does not run, so a long answer or an open event stream is
  // not taken for a late request.
  bool in_request = false;  // a request has come whole; its answer is under way
  // Keeps the sweeper from sending a second 408 before the library has closed the connection.
  bool timed_out = false;
};

// A request, from its request line on.
struct Request {
  std::string target;  // as the request line has it
  bool answered = false;
};

}  // namespace

// An event stream: what it has been told, and the rest of the event it is being sent.
struct Stream {
  HttpServer::State* state = nullptr;
  MHD_Connection* connection = nullptr;
  // The last event put into `pending`. It starts at 0 and published events count from 1, so a new
  // stream is given the current event at once if there is one.
  uint64_t version = 0;
  uint64_t beat = 0;
  bool opened = false;
  // `sent` counts the bytes of this already handed over. It is refilled only when all are gone, so
  // a newer event never cuts into one that is half sent.
  std::string pending;
  size_t sent = 0;
};

// The library's callbacks and the sweeper hold its bare address, so it must stay in place until
// Stop has ended both; the destructor calls Stop before `state_` goes.
struct HttpServer::State {
  RouteHandler routes;
  std::string events_path;
  Limits limits;
  MHD_Daemon* daemon = nullptr;
  int listen_fd = -1;

  mutable std::mutex mu;  // guards what follows
  std::set<Connection*> connections;
  size_t streams = 0;
  std::vector<Stream*> parked;  // streams waiting for an event, their connections suspended
  uint64_t version = 0;         // of the last event published
  std::string event;            // that event as the stream sends it
  uint64_t beat = 0;            // heartbeats so far
  bool closing = false;

  std::thread sweeper;
  std::condition_variable sweep_cv;
  bool stop_sweeping = false;

  // Resumes every parked stream. REQUIRES: `mu` held.
  void WakeParked() {
    // The list is cleared because a resumed stream parks itself again if it finds nothing to send;
    // left in, it would be resumed twice.
    for (Stream* s : parked) MHD_resume_connection(s->connection);
    parked.clear();
  }
  void Sweep();
};

namespace {

// The body is copied since `r` may be gone before the library has sent it. With `close_after` the
// client is told that the connection ends here, which the refusals use so that nothing more is
// read from it.
MHD_Result Queue(MHD_Connection* connection, const Response& r, bool close_after = false) {
  MHD_Response* response = MHD_create_response_from_buffer(
      r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.content_type.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL,
                          r.live ? "no-store" : "no-cache");
  for (const auto& [name, value] : SecurityHeaders()) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  for (const auto& [name, value] : r.headers) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  if (close_after) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
  // Gives up only this function's hold on the response; a queued one is kept by the library until
  // it is sent.
  MHD_destroy_response(response);
  return queued;
}

Response Refusal(int status, std::string text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(text) + "\n";
  return r;
}

// Null when the library has no context for the connection, so callers must check.
Connection* ConnectionOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info == nullptr ? nullptr : static_cast<Connection*>(info->socket_context);
}

void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                  MHD_ConnectionNotificationCode code) {
  auto* state = static_cast<HttpServer::State*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* c = new Connection;  // NOLINT(cppcoreguidelines-owning-memory): the library keeps it
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) c->fd = info->connect_fd;
    // From here the sweeper can see the connection, so its descriptor is filled in before.
    std::lock_guard lock(state->mu);
    state->connections.insert(c);
    *socket_context = c;
  } else if (*socket_context != nullptr) {
    // The socket is closed after this returns, so the sweeper never acts on a reused one.
    auto* c = static_cast<Connection*>(*socket_context);
    // Erasing and deleting under the lock keeps the sweeper, which holds it for its whole pass,
    // from meeting a freed Connection.
    std::lock_guard lock(state->mu);
    state->connections.erase(c);
    delete c;  // NOLINT(cppcoreguidelines-owning-memory)
    *socket_context = nullptr;
  }
}

// What this returns becomes `*con_cls` of OnRequest and OnCompleted. The library calls it before
// it splits or unescapes the address, so `target` keeps the query and the percent escapes.
void* OnRequestLine(void* /*cls*/, const char* uri, MHD_Connection* /*connection*/) {
  auto* r = new Request;  // NOLINT(cppcoreguidelines-owning-memory): freed in OnCompleted
  r->target = uri;
  return r;
}

// Restarts the request clock, so a kept-alive connection that stays idle is also closed once
// `request_seconds` have passed.
void OnCompleted(void* cls, MHD_Connection* connection, void** con_cls,
                 MHD_RequestTerminationCode /*toe*/) {
  auto* state = static_cast<HttpServer::State*>(cls);
  delete static_cast<Request*>(*con_cls);  // NOLINT(cppcoreguidelines-owning-memory)
  *con_cls = nullptr;
  if (Connection* c = ConnectionOf(connection)) {
    std::lock_guard lock(state->mu);
    c->in_request = false;
    c->owing_since = Clock::now();
  }
}

// The library calls this whenever it can send more of a stream. An event longer than `max` goes
// out over several calls: 40000 bytes with a `max` of 16384 leave as 16384, 16384 and 7232. Only
// then is the state looked at again.
ssize_t ReadStream(void* cls, uint64_t /*pos*/, char* buf, size_t max) {
  auto* s = static_cast<Stream*>(cls);
  if (s->sent == s->pending.size()) {
    s->pending.clear();
    s->sent = 0;
    HttpServer::State& state = *s->state;
    std::lock_guard lock(state.mu);
    // Comes before the parking below, so that once Stop has set `closing` no stream can suspend
    // itself again.
    if (state.closing) return MHD_CONTENT_READER_END_OF_STREAM;
    // Sent once, ahead of anything else: it tells the client to wait 2000 ms before it connects
    // again.
    if (!std::exchange(s->opened, true)) s->pending = "retry: 2000\n\n";
    // Only the latest event is kept, so a stream at version 3 when the server is at 6 gets event 6
    // and skips 4 and 5. Taking over `beat` too spares it a heartbeat right after.
    if (state.version > s->version) {
      s->pending += state.event;
      s->version = state.version;
      s->beat = state.beat;
    } else if (state.beat != s->beat) {
      // A line that begins with a colon is a comment in an event stream, which clients ignore; it
      // is sent to make the connection carry something.
      s->pending += ":\n\n";
      s->beat = state.beat;
    }
    if (s->pending.empty()) {
      // Listing and suspending are one step under `mu`. Otherwise WakeParked could resume the
      // connection before it was suspended, and the stream would sleep through that event.
      state.parked.push_back(s);
      MHD_suspend_connection(s->connection);
      return 0;
    }
  }
  const size_t n = std::min(max, s->pending.size() - s->sent);
  std::copy_n(s->pending.data() + s->sent, n, buf);
  s->sent += n;
  return static_cast<ssize_t>(n);
}

// Run by the library when it lets go of the response, however the stream ended, and by OpenStream
// when no response could be made. The stream leaves `parked` before it is deleted, so WakeParked
// cannot reach it.
void FreeStream(void* cls) {
  auto* s = static_cast<Stream*>(cls);
  {
    std::lock_guard lock(s->state->mu);
    auto& parked = s->state->parked;
    parked.erase(std::remove(parked.begin(), parked.end(), s), parked.end());
    --s->state->streams;
  }
  delete s;  // NOLINT(cppcoreguidelines-owning-memory)
}

MHD_Result OpenStream(HttpServer::State& state, MHD_Connection* connection) {
  auto* s = new Stream;  // NOLINT(cppcoreguidelines-owning-memory): freed by FreeStream
  s->state = &state;
  s->connection = connection;
  {
    // The check and the count are made under one lock: with 255 of 256 streams open, two requests
    // at once cannot both get the last place.
    std::lock_guard lock(state.mu);
    if (state.streams >= state.limits.streams) {
      delete s;  // NOLINT(cppcoreguidelines-owning-memory)
      Response r = Refusal(503, "Too many event streams are open: try again later.");
      r.headers.emplace_back("Retry-After", "10");
      return Queue(connection, r, true);
    }
    ++state.streams;
  }
  MHD_Response* response =
      MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, ReadStream, s, FreeStream);
  if (response == nullptr) {
    // No response exists to run the callback, so the place counted above is given back here.
    FreeStream(s);
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  for (const auto& [name, value] : SecurityHeaders()) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  // Replaces the shorter timeout set for the whole daemon in Start.
  MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kStreamStallSeconds);
  const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
  // If the queueing failed this was the last hold on the response, and FreeStream runs now and
  // gives the place back.
  MHD_destroy_response(response);
  return queued;
}

struct HeaderTally {
  size_t count = 0;
  size_t bytes = 0;
};

MHD_Result CountHeader(void* cls, MHD_ValueKind /*kind*/, const char* key, const char* value) {
  auto* t = static_cast<HeaderTally*>(cls);
  ++t->count;
  // The 4 stands for the colon, the space and the line end: "Host: a" counts 4 + 1 + 4 = 9 bytes.
  t->bytes += std::strlen(key) + (value == nullptr ? 0 : std::strlen(value)) + 4;
  return MHD_YES;
}

// The library calls this once when the headers are in and again for any body. The first call
// decides the answer, and `answered` makes the later ones only swallow data. The checks run from
// the cheapest refusal to the route handler, so a handler sees only GET or HEAD requests within
// the limits and without a body.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                     const char* /*version*/, const char* /*upload_data*/, size_t* upload_data_size,
                     void** con_cls) {
  auto* state = static_cast<HttpServer::State*>(cls);
  auto* request = static_cast<Request*>(*con_cls);
  if (request == nullptr) return MHD_NO;
  if (request->answered) {
    *upload_data_size = 0;  // a body refused already
    return MHD_YES;
  }
  request->answered = true;
  size_t open = 0;
  if (Connection* c = ConnectionOf(connection)) {
    std::lock_guard lock(state->mu);
    c->in_request = true;
    // Includes this connection itself, so with a limit of 512 the 513th is the first to be
    // refused.
    open = state->connections.size();
  }
  if (open > state->limits.connections) {
    Response r = Refusal(503, "Too many connections are open: try again later.");
    r.headers.emplace_back("Retry-After", "10");
    return Queue(connection, r, true);
  }
  HeaderTally headers;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, CountHeader, &headers);
  if (headers.count > state->limits.headers) {
    return Queue(connection,
                 Refusal(431, "A request may have at most " +
                                  std::to_string(state->limits.headers) + " header fields."),
                 true);
  }
  // Counts the target as the client sent it, query included, but not the method or the HTTP
  // version.
  if (request->target.size() + headers.bytes > state->limits.request_bytes) {
    return Queue(connection,
                 Refusal(431, "A request line and its headers may take at most " +
                                  std::to_string(state->limits.request_bytes) + " bytes."),
                 true);
  }
  const std::string_view m(method);
  if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
    Response r = Refusal(405, "This server is read-only: GET and HEAD alone.");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return Queue(connection, r, true);
  }
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  // "Content-Length: 0" passes, as it announces no body; a Transfer-Encoding is refused whatever
  // its value.
  if ((length != nullptr && std::string_view(length) != "0") ||
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) !=
          nullptr) {
    return Queue(connection, Refusal(413, "A request here has no body."), true);
  }
  const std::string_view target(request->target);
  const size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query =
      mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  // Only the bare address opens a stream; with a non-empty query it goes to the route handler like
  // any other path.
  if (path == state->events_path && query.empty()) return OpenStream(*state, connection);
  return Queue(connection, state->routes(path, query));
}

// Opens the listening socket; -1 with `error`.
int Listen(const sockaddr_storage& address, std::string& error) {
  // Non-blocking because several library threads may wake for one new client, and those that come
  // too late must not hang in accept.
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("no socket: ") + std::strerror(errno);
    return -1;
  }
  const int on = 1;
  // Lets the server be started again while connections of an earlier run still linger on the port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // An IPv6 socket takes IPv6 clients alone, whatever the system's default is.
  if (address.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  const socklen_t length =
      address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    // Read before close, which may change errno.
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// Holds `mu` except while it waits, so each pass sees a steady set of connections. With 10 seconds
// allowed, a client that owes a request since second 0 is cut off at the first pass from second 10
// on, about a quarter of a second later at most when nothing delays the sweeper.
void HttpServer::State::Sweep() {
  auto last_beat = Clock::now();
  std::unique_lock lock(mu);
  while (!sweep_cv.wait_for(lock, kSweepPeriod, [this] { return stop_sweeping; })) {
    const auto now = Clock::now();
    const auto allowed = std::chrono::seconds(limits.request_seconds);
    for (Connection* c : connections) {
      if (c->in_request || c->timed_out || c->fd < 0 || now - c->owing_since < allowed) continue;
      // Nothing of the library writes on a connection that owes a request; the socket
      // stays the library's to close.
      static constexpr std::string_view kTimedOut =
          "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/plain\r\n"
          "Content-Length: 33\r\n\r\nThe request took too long to come.\n";
      (void)send(c->fd, kTimedOut.data(), kTimedOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // The library notices the end of the connection and closes it, which brings OnConnection to
      // remove it from the set.
      shutdown(c->fd, SHUT_RDWR);
      c->timed_out = true;
    }
    if (now - last_beat >= limits.heartbeat) {
      last_beat = now;
      // Parked streams see a count other than their own and send a comment; the others catch up at
      // their next refill.
      ++beat;
      WakeParked();
    }
  }
}

HttpServer::HttpServer(RouteHandler routes, std::string events_path, Limits limits)
    : state_(std::make_unique<State>()) {
  state_->routes = std::move(routes);
  state_->events_path = std::move(events_path);
  state_->limits = limits;
}

HttpServer::~HttpServer() { Stop(); }

// The sweeper starts last, so a failure before it leaves no thread behind.
bool HttpServer::Start(const sockaddr_storage& address, std::string& error) {
  State& s = *state_;
  s.listen_fd = Listen(address, error);
  if (s.listen_fd < 0) return false;
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  // The port argument is 0 because the socket is already bound. The memory limit is four times
  // `request_bytes`, 32768 for 8192, which leaves room for a request somewhat over the limit to
  // reach OnRequest and get its explained 431.
  s.daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, OnRequest, &s, MHD_OPTION_LISTEN_SOCKET, s.listen_fd,
      MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(s.limits.connections) + kConnectionsOverLimit,
      // The sweeper answers a late request first; the library's own clock is for a client
      // that stops taking its answer.
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(s.limits.request_seconds) + 5,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, s.limits.request_bytes * 4, MHD_OPTION_NOTIFY_CONNECTION,
      OnConnection, &s, MHD_OPTION_NOTIFY_COMPLETED, OnCompleted, &s, MHD_OPTION_URI_LOG_CALLBACK,
      OnRequestLine, &s, MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
  if (s.daemon == nullptr) {
    close(s.listen_fd);
    s.listen_fd = -1;
    error = "libmicrohttpd would not start";
    return false;
  }
  s.sweeper = std::thread([&s] { s.Sweep(); });
  return true;
}

// Asks the socket itself, since port 0 in the address lets the system choose one. Returns 0 when
// the server is not listening.
int HttpServer::Port() const {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (state_->listen_fd < 0 ||
      getsockname(state_->listen_fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return 0;
  }
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// `name` goes into the event as it is and must hold no line break. The id is taken under the lock
// so that it matches the version set below.
void HttpServer::Publish(std::string_view name, std::string_view data) {
  std::string event = "id: ";
  std::lock_guard lock(state_->mu);
  event += std::to_string(state_->version + 1) + "\nevent: " + std::string(name) + "\n";
  // Each line of the data is a "data:" line; the client joins them with line feeds.
  std::string_view rest = data;
  // One final line feed is dropped, so "a\nb\n" gives two data lines, not a third empty one. Empty
  // data still gives one "data:" line.
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  for (;;) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    event += "data: " + std::string(line) + "\n";
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  event += "\n";
  state_->event = std::move(event);
  ++state_->version;
  // Streams in the middle of sending are not in `parked`; they find the new version once their
  // `pending` is empty.
  state_->WakeParked();
}

// A second call finds no daemon and does nothing. `daemon` is read without a lock, so calls of
// Start and Stop must not overlap.
void HttpServer::Stop() {
  State& s = *state_;
  if (s.daemon == nullptr) return;
  {
    std::lock_guard lock(s.mu);
    s.closing = true;
    s.stop_sweeping = true;
    // The library must not be stopped while connections are suspended, so the streams are resumed
    // first and end themselves on seeing `closing`.
    s.WakeParked();
  }
  s.sweep_cv.notify_all();
  // Joined with `mu` released, as the sweeper needs the lock to wake and leave.
  if (s.sweeper.joinable()) s.sweeper.join();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  close(s.listen_fd);
  s.listen_fd = -1;
}

// Counts idle kept-alive connections and those being refused as well.
size_t HttpServer::Connections() const {
  std::lock_guard lock(state_->mu);
  return state_->connections.size();
}

size_t HttpServer::Streams() const {
  std::lock_guard lock(state_->mu);
  return state_->streams;
}

// Built once, at the first call, and never changed after, so the library's threads can share it
// without a lock. The policy allows no inline scripts or styles, so pages from the route handler
// must load theirs from this server.
const std::vector<std::pair<std::string, std::string>>& SecurityHeaders() {
  static const std::vector<std::pair<std::string, std::string>> kHeaders = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
       "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
  return kHeaders;
}

}  // namespace nodlog::kestrel::serve
