#ifndef NODLOG_TOOLS_KESTREL_SERVE_HTTP_SERVER_H_
#define NODLOG_TOOLS_KESTREL_SERVE_HTTP_SERVER_H_

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodlog::kestrel::serve {

// What a client may take of the server; past each it is refused with a status of its own.
struct Limits {
  size_t connections = 512;  // open at once: past it 503 (and a few more closed at once)
  size_t streams = 256;      // event streams open at once: past it 503
  size_t headers = 64;       // header fields of a request: past it 431
  // The request line and headers together, bytes: past it 414 or 431.
  size_t request_bytes = 8192;
  // Seconds a client has to send a whole request line and headers, counted from its
  // connection or the end of its last response: past it 408 and the connection closed.
  int request_seconds = 10;
  // An event stream that has told nothing for this long is sent a comment, so that a
  // client that has gone is found out.
  std::chrono::seconds heartbeat{15};
};

// An answer to a request.
struct Response {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  // Live data is never cached; the style sheet and the script may be, once checked again.
  bool live = true;
  std::vector<std::pair<std::string, std::string>> headers;  // more headers
};

// Answers a GET or HEAD of `path` (as the request line has it, percent escapes and all)
// with `query` (the text after "?", undecoded). Called on the server's threads at once.
using RouteHandler = std::function<Response(std::string_view path, std::string_view query)>;

// An HTTP/1.1 server on libmicrohttpd: a pool of threads on epoll, keep-alive, and event
// streams (Server-Sent Events) at `events_path` that wait without a thread each. Every
// answer carries the security headers. Only GET and HEAD are served (405), with no body
// (413).
class HttpServer {
 public:
  HttpServer(RouteHandler routes, std::string events_path, Limits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on `address` (IPv4 or IPv6) and serves; false with `error` when it cannot.
  bool Start(const sockaddr_storage& address, std::string& error);
  // The port listened on (the one chosen, for port 0).
  int Port() const;
  // Tells every event stream, open and to come, `data` as an event named `name`, in place
  // of what they were told before; a stream behind by several is told the last alone.
  void Publish(std::string_view name, std::string_view data);
  // Closes the event streams and stops serving; the destructor does it too.
  void Stop();

  // What is open now, for tests and the benchmark.
  size_t Connections() const;
  size_t Streams() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The security headers every answer carries: a Content-Security-Policy that lets the page
// use its own scripts and style sheets alone, X-Content-Type-Options and the like.
const std::vector<std::pair<std::string, std::string>>& SecurityHeaders();

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_HTTP_SERVER_H_
