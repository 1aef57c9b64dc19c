// kestrel serve as a sysop runs it: the server started on a free loopback port and stopped by
// its process id, asked by a client of the test's own (every byte of a request in the test's
// hand) and by headless Chromium through the DevTools protocol.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devtools_pipe.h"
#include "installed_unit.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;
using Clock = std::chrono::steady_clock;

// A loopback port nothing listens on now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  close(fd);
  return bound ? ntohs(addr.sin_port) : 0;
}

// A connection to the server; -1 when none could be made.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

// What came back on `fd` until the server closed it, or `limit` passed, or `until` showed.
std::string Receive(int fd, std::chrono::milliseconds limit, const std::string& until = "") {
  std::string got;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (!until.empty() && got.find(until) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

struct Reply {
  int status = 0;
  std::string head;  // the status line and headers
  std::string body;
  bool Has(const std::string& header) const { return head.find(header) != std::string::npos; }
};

Reply Parse(const std::string& raw) {
  Reply r;
  const size_t end = raw.find("\r\n\r\n");
  r.head = raw.substr(0, end);
  if (end != std::string::npos) r.body = raw.substr(end + 4);
  if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12) r.status = std::stoi(raw.substr(9, 3));
  return r;
}

// One request of exactly `bytes`, answered and closed.
Reply Exchange(int port, const std::string& bytes) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  SendAll(fd, bytes);
  Reply r = Parse(Receive(fd, std::chrono::seconds(20)));
  close(fd);
  return r;
}

Reply Get(int port, const std::string& target) {
  return Exchange(port,
                  "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

// The body of a chunked answer, its chunks joined.
std::string Unchunk(const std::string& body) {
  std::string out;
  for (size_t at = 0; at < body.size();) {
    const size_t line = body.find("\r\n", at);
    if (line == std::string::npos) break;
    const size_t size = std::stoul(body.substr(at, line - at), nullptr, 16);
    if (size == 0) break;
    out += body.substr(line + 2, size);
    at = line + 2 + size + 2;
  }
  return out;
}

std::string BodyOf(const Reply& r) {
  return r.Has("Transfer-Encoding: chunked") ? Unchunk(r.body) : r.body;
}

// `kestrel serve` on a board, on a free loopback port; stopped by its process id.
class Server {
 public:
  Server(const WhoBoard& board, std::vector<std::string> env, std::vector<std::string> args = {})
      : port_(FreePort()) {
    std::vector<std::string> argv = {KESTREL_BINARY, "serve", "--listen",
                                     "127.0.0.1:" + std::to_string(port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    errors_ = (board.root / ("serve" + std::to_string(port_) + ".err")).string();
    pid_ = testing::StartProcess(argv, env, board.board.DriveC().string(), errors_);
    for (int i = 0; i < 500; ++i) {
      if (const int fd = Connect(port_); fd >= 0) {
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Server() { Stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Stops it by SIGTERM; its exit status.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    status_ = testing::WaitProcess(pid_, std::chrono::seconds(20));
    pid_ = -1;
    return status_;
  }

 private:
  int port_;
  std::string errors_;
  pid_t pid_ = -1;
  int status_ = -1;
};

class KestrelServe : public ::testing::Test {
 protected:
  KestrelServe() : board_(2), env_(board_.board.Environment("C:\\KESTREL")) {}

  ProcessResult Kestrel(std::vector<std::string> args) {
    args.insert(args.begin(), KESTREL_BINARY);
    return RunProcess(args, env_, board_.board.DriveC().string());
  }
  // A log-on of the caller of USERS record `record` on `node`, as PCBoard and nodlog make it.
  void LogOn(int node, uint16_t record, const std::string& time) {
    board_.LogOn(node, record, time);
    ProcessResult on = RunProcess({NODLOG_BINARY, std::to_string(node) + ":ON"}, env_,
                                  board_.board.DriveC().string());
    ASSERT_EQ(on.status, 0) << on.err;
  }
  // Waits (up to 10 s) for /api/who to hold `text`; its last body.
  std::string WaitForWho(int port, const std::string& text) {
    std::string body;
    for (int i = 0; i < 500; ++i) {
      body = BodyOf(Get(port, "/api/who"));
      if (body.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return body;
  }

  WhoBoard board_;
  std::vector<std::string> env_;
};

TEST_F(KestrelServe, PagesAndJsonAreTheCommandsOwn) {
  LogOn(1, 2, "11:15");
  board_.LogOn(2, 3, "11:20");
  board_.LogOff(2, 3, "11:30", 10);
  Server server(board_, env_);
  const int port = server.Port();

  Reply front = Get(port, "/");
  ASSERT_EQ(front.status, 200) << front.head;
  EXPECT_TRUE(front.Has("Content-Type: text/html; charset=utf-8"));
  EXPECT_TRUE(front.Has("Cache-Control: no-store"));
  EXPECT_TRUE(front.Has("X-Content-Type-Options: nosniff"));
  EXPECT_TRUE(
      front.Has("Content-Security-Policy: default-src 'none'; script-src 'self'; "
                "style-src 'self'"));
  const std::string page = BodyOf(front);
  // Without its script the page holds the tables and loads itself again.
  EXPECT_THAT(page, HasSubstr("<noscript><meta http-equiv=\"refresh\" content=\"30\"></noscript>"));
  EXPECT_THAT(page, HasSubstr("<td>JOHN DOE</td><td>SPRINGFIELD, IL</td>"));
  EXPECT_THAT(page, HasSubstr("<h2>Last callers</h2>"));
  EXPECT_THAT(page, Not(HasSubstr("<style")));
  EXPECT_THAT(page, Not(HasSubstr(" style=")));

  // The JSON is what the commands print.
  const Reply who = Get(port, "/api/who");
  EXPECT_EQ(who.status, 200);
  EXPECT_TRUE(who.Has("Content-Type: application/json"));
  EXPECT_EQ(nlohmann::json::parse(BodyOf(who)),
            nlohmann::json::parse(Kestrel({"who", "--json"}).out));
  const nlohmann::json calls = nlohmann::json::parse(BodyOf(Get(port, "/api/callers?last=2")));
  std::vector<nlohmann::json> expected;
  std::istringstream lines(Kestrel({"callers", "--json", "--last", "2"}).out);
  for (std::string line; std::getline(lines, line);) {
    expected.push_back(nlohmann::json::parse(line));
    // The sysop's own of what a call did are not for callers to see.
    for (const char* sysops : {"connect", "caller_number", "security"}) {
      expected.back()["activity"].erase(sysops);
    }
  }
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0], expected[0]);
  EXPECT_EQ(calls[1], expected[1]);

  const std::string stats = BodyOf(Get(port, "/stats?since=1994-01-01"));
  EXPECT_THAT(stats, HasSubstr("<svg"));
  EXPECT_THAT(stats, HasSubstr("name=\"since\" value=\"1994-01-01\""));
  const std::string bulletin = BodyOf(Get(port, "/bulletin?node=1"));
  EXPECT_THAT(bulletin, HasSubstr("<pre class=\"screen\">"));
  EXPECT_THAT(bulletin, HasSubstr("JOHN DOE"));
  EXPECT_THAT(bulletin, Not(HasSubstr(" style=")));
  const Reply css = Get(port, "/kestrel.css");
  EXPECT_TRUE(css.Has("Content-Type: text/css"));
  EXPECT_THAT(BodyOf(css), HasSubstr(".f14 { color: #FFFF55; }"));
  EXPECT_TRUE(Get(port, "/kestrel.js").Has("Content-Type: text/javascript"));
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(KestrelServe, OnlyFixedRoutesAndQueriesItTakes) {
  Server server(board_, env_);
  const int port = server.Port();
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/../../etc/passwd", 404},
      {"/%2e%2e/%2e%2e/etc/passwd", 404},
      {"/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", 404},
      {"/%c0%ae%c0%ae/etc/passwd", 404},
      {"/\xc0\xae\xc0\xae/etc/passwd", 404},
      {"/kestrel.css/../../etc/passwd", 404},
      {"//etc/passwd", 404},
      {"/api/who%00", 404},
      {"/api/who/", 404},
      {"/index.html", 404},
      {"/stats?since=03-01-1994&until=03-31-1994", 200},
      {"/stats?since=1994-13-01", 400},
      {"/stats?since=1994-03-02&until=1994-03-01", 400},
      {"/stats?since=%00", 400},
      {"/stats?path=/etc/passwd", 400},
      {"/api/callers?last=1000", 200},
      {"/api/callers?last=0", 400},
      {"/api/callers?last=1001", 400},
      {"/api/callers?last=-1", 400},
      {"/api/callers?last=1&last=2", 400},
      {"/api/callers?node=99999999", 400},
      {"/api/callers?node=%31", 200},
      {"/bulletin?node=../../etc/passwd", 400},
      {"/bulletin", 400},
      {"/?x=1", 400},
  };
  for (const Case& c : cases) {
    const Reply r = Get(port, c.target);
    EXPECT_EQ(r.status, c.status) << c.target << "\n" << r.head;
    EXPECT_THAT(r.body, Not(HasSubstr("root:"))) << c.target;
  }
  // A NUL in the request line (libmicrohttpd ends the target there: the route before it, if
  // any, answers) and targets that are no path.
  for (const std::string& request :
       {std::string("GET /api/who") + '\0' + ".css HTTP/1.1\r\nHost: x\r\n\r\n",
        std::string("GET ../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n"),
        std::string("GET http://x/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")}) {
    const Reply r = Exchange(port, request);
    EXPECT_TRUE(r.status == 400 || r.status == 404 || r.Has("application/json")) << r.head;
    EXPECT_THAT(r.body, Not(HasSubstr("root:")));
  }
  // Read-only, no body.
  const Reply post = Exchange(port, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(post.status, 405);
  EXPECT_TRUE(post.Has("Allow: GET, HEAD"));
  EXPECT_EQ(Exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello").status,
            413);
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(KestrelServe, RefusesPastEachLimit) {
  Server server(board_, env_, {"--max-connections", "4", "--max-streams", "2"});
  const int port = server.Port();
  // Header fields, and the size of the request.
  std::string many = "GET / HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 65; ++i) many += "X-" + std::to_string(i) + ": y\r\n";
  EXPECT_EQ(Exchange(port, many + "\r\n").status, 431);
  const Reply big =
      Exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
  EXPECT_TRUE(big.status == 431 || big.status == 414) << big.head;
  for (size_t length : {20000, 100000}) {
    const Reply long_target = Get(port, "/?" + std::string(length, 'a'));
    EXPECT_TRUE(long_target.status == 414 || long_target.status == 431) << length << "\n"
                                                                        << long_target.head;
  }

  // Event streams: the third is refused while two are open.
  std::vector<int> streams;
  for (int i = 0; i < 2; ++i) {
    streams.push_back(Connect(port));
    SendAll(streams.back(), "GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(Receive(streams.back(), std::chrono::seconds(10), "event: board"),
                HasSubstr("event: board"));
  }
  const Reply third = Get(port, "/events");
  EXPECT_EQ(third.status, 503);
  EXPECT_TRUE(third.Has("Retry-After:"));
  for (int fd : streams) close(fd);

  // Connections: past four open, a request is answered 503.
  std::vector<int> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(Connect(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Get(port, "/").status, 503);
  for (int fd : idle) close(fd);

  // A request sent a byte at a time, never whole: 408 after ten seconds, however slowly it
  // trickles.
  const int slow = Connect(port);
  const auto start = Clock::now();
  std::string got;
  const std::string part = "GET / HTTP/1.1\r\nX-Slow: ";
  for (size_t i = 0; got.empty() && Clock::now() - start < std::chrono::seconds(20); ++i) {
    SendAll(slow, i < part.size() ? part.substr(i, 1) : "a");
    got = Receive(slow, std::chrono::milliseconds(500));
  }
  EXPECT_THAT(got, HasSubstr("408 Request Timeout"));
  close(slow);
  EXPECT_EQ(Get(port, "/").status, 200);
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(KestrelServe, EventsTellEachChangeAndAnUnreadableBoardIsSaid) {
  Server server(board_, env_);
  const int port = server.Port();
  const int stream = Connect(port);
  SendAll(stream, "GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string got = Receive(stream, std::chrono::seconds(10), "</section>");
  EXPECT_THAT(got, HasSubstr("Content-Type: text/event-stream"));
  EXPECT_THAT(got, HasSubstr("Cache-Control: no-store"));
  EXPECT_THAT(got, HasSubstr("retry: 2000"));
  EXPECT_THAT(got, HasSubstr("event: board\ndata: <section id=\"who\">"));

  LogOn(1, 2, "11:15");
  got = Receive(stream, std::chrono::seconds(10), "JOHN DOE");
  EXPECT_THAT(got, HasSubstr("<td>JOHN DOE</td>"));

  // Kestrel.cfg gone: the page says so, the server goes on; back: the tables again.
  const std::filesystem::path cfg = board_.board.Host("C:\\KESTREL\\Kestrel.cfg");
  std::filesystem::rename(cfg, board_.root / "cfg");
  got = Receive(stream, std::chrono::seconds(10), "cannot be read right now");
  EXPECT_THAT(got, HasSubstr("Kestrel.cfg: not found"));
  const Reply who = Get(port, "/api/who");
  EXPECT_EQ(who.status, 503);
  EXPECT_THAT(BodyOf(who), HasSubstr("Kestrel.cfg: not found"));
  EXPECT_THAT(BodyOf(Get(port, "/")), HasSubstr("The board cannot be read right now"));
  std::filesystem::rename(board_.root / "cfg", cfg);
  EXPECT_THAT(WaitForWho(port, "JOHN DOE"), HasSubstr("\"name\": \"JOHN DOE\""));
  close(stream);
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(KestrelServe, ShowsWhatCallersMaySee) {
  // The sysop on node 1, a hidden caller (KESTREL_HIDE) on node 2, one of --hide on node 3.
  WhoBoard board(3);
  std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  const auto users = WhoBoard::Users();
  for (int node = 1; node <= 3; ++node) {
    board.LogOn(node, static_cast<uint16_t>(node), "10:0" + std::to_string(node));
    // nodlog keeps each node's record (the names were hidden later).
    ASSERT_EQ(RunProcess({NODLOG_BINARY, std::to_string(node) + ":ON"}, env,
                         board.board.DriveC().string())
                  .status,
              0);
  }
  env.push_back("KESTREL_HIDE=" + users[1].name);
  // --hide is case-blind.
  std::string lower = users[2].name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Server server(board, env, {"--hide", lower});
  const nlohmann::json cli = nlohmann::json::parse(
      RunProcess({KESTREL_BINARY, "who", "--json"}, env, board.board.DriveC().string()).out);
  for (const auto& node : cli["nodes"]) EXPECT_TRUE(node["on_line"].get<bool>()) << node.dump();
  const int port = server.Port();
  const nlohmann::json who = nlohmann::json::parse(BodyOf(Get(port, "/api/who")));
  ASSERT_EQ(who["nodes"].size(), 3U) << who.dump();
  for (const auto& node : who["nodes"]) {
    EXPECT_FALSE(node["on_line"].get<bool>()) << node.dump();
  }
  const std::string page = BodyOf(Get(port, "/"));
  for (const auto& user : users) EXPECT_THAT(page, Not(HasSubstr(user.name))) << user.name;
  EXPECT_EQ(BodyOf(Get(port, "/api/callers")), "[\n]\n");
  EXPECT_EQ(server.Stop(), 0);
}

// A real browser on the first page sees a log-on pushed to it, without a reload. How soon is
// the load benchmark's to show (bench/serve_load.py); the bound here only ends a test that
// would otherwise wait for ever, and stays under the page's own 30-second refresh.
TEST_F(KestrelServe, ChromiumShowsALogOnWithoutAReload) {
  Server server(board_, env_);
  testing::DevToolsBrowser browser((board_.root / "profile").string());
  ASSERT_TRUE(browser.Open(server.Url()));
  bool open = false;
  for (int i = 0; i < 500 && !open; ++i) {
    open = browser.Evaluate("document.documentElement.dataset.live") == "open";
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(open);
  // A mark that a reload would lose.
  ASSERT_TRUE(browser.Evaluate("window.mark = 'kept'; window.mark").has_value());

  LogOn(1, 2, "11:15");
  const auto logged_on = Clock::now();
  bool shown = false;
  while (!shown && Clock::now() - logged_on < std::chrono::seconds(10)) {
    shown = browser.Evaluate(
                "document.getElementById('who').textContent.includes('JOHN DOE') "
                "&& window.mark === 'kept'") == true;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - logged_on);
  ASSERT_TRUE(shown);
  RecordProperty("shown_after_ms", static_cast<int>(took.count()));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(KestrelServeCommandLine, RefusesABadListenAddress) {
  WhoBoard board(1);
  for (const char* listen :
       {"localhost:80", "127.0.0.1", "127.0.0.1:65536", "::1:8437", "127.0.0.1:-1"}) {
    ProcessResult r = RunProcess({KESTREL_BINARY, "serve", "--listen", listen},
                                 board.board.Environment("C:\\KESTREL"), board.root.string());
    EXPECT_EQ(r.status, 2) << listen;
    EXPECT_THAT(r.err, HasSubstr("kestrel serve: --listen")) << listen << r.err;
  }
}

// The service as the package installs it: checked by systemd's own tools, sandboxed to an
// exposure of 3.0 at most, on loopback unless told, and its binary serving as the unit
// starts it.
TEST(KestrelServeUnit, InstalledCleanAndSandboxed) {
  testing::TempTree tree;
  ProcessResult r = RunProcess(
      {NODLOG_CMAKE_COMMAND, "--install", NODLOG_BUILD_DIR, "--prefix", tree.Path("usr")},
      {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string unit = tree.Read("usr/lib/systemd/system/kestrel-serve.service");
  EXPECT_THAT(unit, HasSubstr("\nEnvironment=KESTREL_SERVE_LISTEN=127.0.0.1:8437\n"));
  EXPECT_THAT(unit, HasSubstr("\nExecStart=/usr/bin/kestrel serve --listen "
                              "${KESTREL_SERVE_LISTEN}\n"));
  testing::ExpectCleanAndSandboxed(
      testing::CheckInstalledUnit(tree, "kestrel-serve.service", "/usr/bin/kestrel"));

  // The installed binary, as ExecStart runs it with the unit's default.
  WhoBoard board(1);
  const int port = FreePort();
  const pid_t pid = testing::StartProcess(
      {tree.Path("usr/bin/kestrel"), "serve", "--listen", "127.0.0.1:" + std::to_string(port)},
      board.board.Environment("C:\\KESTREL"), board.root.string());
  int fd = -1;
  for (int i = 0; i < 500 && (fd = Connect(port)) < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd >= 0) close(fd);
  EXPECT_EQ(Get(port, "/").status, 200);
  kill(pid, SIGTERM);
  EXPECT_EQ(testing::WaitProcess(pid, std::chrono::seconds(20)), 0);
}

}  // namespace
}  // namespace nodlog
