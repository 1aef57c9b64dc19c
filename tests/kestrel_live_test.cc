// The views of kestrel that keep themselves current: who --watch in a real terminal (tmux),
// and the pages' --refresh as headless Chromium honours it, served from loopback.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "headless_chromium.h"
#include "kestrel/views/text_table.h"
#include "nodlog_process.h"
#include "process.h"
#include "records/who_record.h"
#include "tmux_capture.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using testing::kToolEnv;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A tmux server of its own with one pane running `command`; stopped by its process id.
class Tmux {
 public:
  Tmux(const std::filesystem::path& dir, const std::string& command, int cols = 100, int rows = 25)
      : base_({NODLOG_TMUX, "-u", "-S", (dir / "tmux.sock").string(), "-f", "/dev/null"}) {
    Run({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), command});
    const std::string pid = Run({"display", "-p", "#{pid}"}).out;
    pid_ = pid.empty() ? 0 : static_cast<pid_t>(std::stol(pid));
  }
  ~Tmux() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 250 && kill(pid_, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool Started() const { return pid_ > 0; }
  std::string Capture() { return Run({"capture-pane", "-p"}).out; }
  // The lines of the pane (with `history`, every line it has shown), a line the terminal
  // wrapped joined again.
  std::string CaptureJoined(bool history) {
    return history ? Run({"capture-pane", "-p", "-J", "-S", "-"}).out
                   : Run({"capture-pane", "-p", "-J"}).out;
  }
  // Every line the pane has shown, with its colours as SGR codes.
  std::string CaptureColours() { return Run({"capture-pane", "-p", "-e", "-S", "-"}).out; }
  void Resize(int cols, int rows) {
    Run({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }
  void Keys(const std::string& keys) { Run({"send-keys", keys}); }
  // Waits (up to 10 s) for the pane to show `text`; the last capture.
  std::string WaitFor(const std::string& text) {
    std::string pane;
    for (int i = 0; i < 500; ++i) {
      pane = Capture();
      if (pane.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pane;
  }

 private:
  ProcessResult Run(std::vector<std::string> args) {
    std::vector<std::string> argv = base_;
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, kToolEnv);
  }
  std::vector<std::string> base_;
  pid_t pid_ = 0;
};

TEST(KestrelWatch, RedrawsOnEveryChangeAndRestoresTheTerminal) {
  WhoBoard board(2);
  std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  const std::filesystem::path after = board.root / "after";
  // After the watch: the terminal's modes and the exit status, then the pane stays open.
  std::string command = "cd " + Quote(board.board.DriveC().string()) + " && env";
  for (const std::string& e : env) command += " " + Quote(e);
  command += " TERM=screen " + std::string(KESTREL_BINARY) + " who --watch; s=$?; stty -a > " +
             Quote(after.string() + ".tmp") + "; echo \"status $s\" >> " +
             Quote(after.string() + ".tmp") + "; mv " + Quote(after.string() + ".tmp") + " " +
             Quote(after.string()) + "; sleep 30";
  Tmux tmux(board.root, command);
  ASSERT_TRUE(tmux.Started());
  std::string pane = tmux.WaitFor("2     free");
  ASSERT_THAT(pane, HasSubstr("1     free\n2     free\n")) << pane;
  ASSERT_THAT(pane, HasSubstr("q: quit"));

  // A log-on, as PCBoard and nodlog make it.
  board.LogOn(1, 2, "11:15");
  ProcessResult on = RunProcess({NODLOG_BINARY, "1:ON"}, env, board.board.DriveC().string());
  ASSERT_EQ(on.status, 0) << on.err;
  pane = tmux.WaitFor("JOHN DOE");
  EXPECT_THAT(pane, HasSubstr("1     JOHN DOE                   SPRINGFIELD, IL           20   "
                              "14400  "));
  EXPECT_THAT(pane, HasSubstr("  11:15  "));

  // Kestrel.cfg vanishes: the screen says so; it comes back: the table again.
  const std::filesystem::path cfg = board.board.Host("C:\\KESTREL\\Kestrel.cfg");
  std::filesystem::rename(cfg, board.root / "cfg");
  pane = tmux.WaitFor("Still watching");
  EXPECT_THAT(pane, HasSubstr("Kestrel.cfg: not found")) << pane;
  std::filesystem::rename(board.root / "cfg", cfg);
  pane = tmux.WaitFor("JOHN DOE");
  EXPECT_THAT(pane, HasSubstr("2     free")) << pane;

  tmux.Keys("q");
  std::string stty;
  for (int i = 0; i < 500 && stty.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stty = ReadAll(after);
  }
  ASSERT_FALSE(stty.empty()) << tmux.Capture();
  EXPECT_THAT(stty, HasSubstr("status 0"));
  EXPECT_THAT(stty, HasSubstr(" icanon"));
  EXPECT_THAT(stty, Not(HasSubstr("-icanon")));
  EXPECT_THAT(stty, Not(HasSubstr("-echo ")));
  EXPECT_THAT(stty, HasSubstr(" icrnl"));
}

TEST(KestrelWatch, WantsATerminal) {
  WhoBoard board(1);
  ProcessResult r = RunProcess({KESTREL_BINARY, "who", "--watch"},
                               board.board.Environment("C:\\KESTREL"), board.root.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("--watch draws on a terminal"));
}

// The glyphs of the longest line of a capture.
size_t Widest(const std::string& capture) {
  size_t widest = 0;
  size_t start = 0;
  for (size_t end; (end = capture.find('\n', start)) != std::string::npos; start = end + 1) {
    widest = std::max(widest, kestrel::Glyphs(capture.substr(start, end - start)));
  }
  return widest;
}

// `command` run in the board's drive C: with the board's environment.
std::string OnTheBoard(const WhoBoard& board, const std::string& command) {
  std::string line = "cd " + Quote(board.board.DriveC().string()) + " && env";
  for (const std::string& e : board.board.Environment("C:\\KESTREL")) line += " " + Quote(e);
  return line + " TERM=screen " + command;
}

// A board with a long name on line on node 1 since 09:15 today, as Who.dat and PCBOARD.SYS
// hold it, and a stale call on node 2.
void LongNamesOnLine(WhoBoard& board) {
  board.LogOn(1, 2, "09:15", "14400", "MARGARET THATCHERSON JR");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string who;
  for (int node = 1; node <= 2; ++node) {
    WhoRecord r = WhoRecord::Empty(0);
    r.DayStamp =
        static_cast<int16_t>(local.tm_yday + 1 + (node == 2 ? (local.tm_yday > 0 ? -1 : 1) : 0));
    r.CallerName = node == 1 ? "MARGARET THATCHERSON JR" : "JANE ROE";
    r.CallerCity = "SPRINGFIELD HEIGHTS, IL";
    r.CallerSecurity = 20;
    r.CallerSpeed = "14400";
    r.UserPos = static_cast<int16_t>(node + 1);
    who += r.Serialize();
  }
  board.board.WriteFile("C:\\KESTREL\\Who.dat", who);
}

// On a terminal of 80 and of 100 columns every command fits, with the columns that matter;
// into a pipe the same command keeps every column.
TEST(KestrelOnATerminal, EveryCommandFitsItsWidth) {
  for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{100, 30}}) {
    SCOPED_TRACE(cols);
    WhoBoard board(2);
    LongNamesOnLine(board);
    // A fault for check to find: node 2's PCBOARD.DAT is gone.
    std::filesystem::remove(board.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.DAT"));
    const std::string kestrel = std::string(KESTREL_BINARY);
    Tmux tmux(board.root,
              // A complaint on standard error is one line, however wide: it goes elsewhere.
              OnTheBoard(board, "sh -c " + Quote("exec 2>/dev/null; " + kestrel + " who; " +
                                                 kestrel + " callers; " + kestrel + " stats; " +
                                                 kestrel + " check; echo DONE; sleep 30")),
              cols, rows);
    ASSERT_TRUE(tmux.Started());
    tmux.WaitFor("DONE");
    const std::string all = tmux.CaptureJoined(true);
    EXPECT_LE(Widest(all), static_cast<size_t>(cols)) << all;
    EXPECT_THAT(all, HasSubstr("Since       On     Min")) << all;
    EXPECT_THAT(all, HasSubstr("Min  Node  Name")) << all;
    EXPECT_THAT(all, HasSubstr("stale")) << all;
    EXPECT_THAT(all, HasSubstr("Busiest callers\n  MARGARET THATCHERSON JR")) << all;
    EXPECT_THAT(all, HasSubstr(cols == 80 ? "MARGARET THATCH" : "MARGARET THATCHERSON JR")) << all;
    // What a long check line says goes on under it, not off the screen.
    EXPECT_THAT(all, HasSubstr("\n          ")) << all;
    // FAIL stands out in red.
    int fails = 0;
    for (const testing::CapturedRow& row : testing::ParseTmuxCapture(tmux.CaptureColours())) {
      const std::string text = testing::RowText(row);
      const size_t at = text.find("  FAIL  ");
      if (at == std::string::npos) continue;
      ++fails;
      EXPECT_EQ(row[at + 2].fg, 4) << text;
      EXPECT_EQ(row[at + 8].fg, -1) << text;
    }
    EXPECT_GT(fails, 0) << all;
  }
  WhoBoard board(2);
  LongNamesOnLine(board);
  ProcessResult piped = RunProcess({KESTREL_BINARY, "who"}, board.board.Environment("C:\\KESTREL"),
                                   board.root.string());
  EXPECT_THAT(piped.out, HasSubstr("MARGARET THATCHERSON JR    SPRINGFIELD HEIGHTS, IL   20   "));
  EXPECT_THAT(piped.out, HasSubstr("  stale: no log-off since (kestrel who --clear 2)\n"));
}

// The watch fits the terminal and draws again when it is resized; and when the board is
// moved away and a copy put in its place, it follows the copy.
TEST(KestrelWatch, RedrawsOnAResizeAndFollowsAMovedBoard) {
  WhoBoard board(2);
  LongNamesOnLine(board);
  Tmux tmux(board.root, OnTheBoard(board, std::string(KESTREL_BINARY) + " who --watch"), 100, 30);
  ASSERT_TRUE(tmux.Started());
  std::string pane = tmux.WaitFor("q: quit");
  EXPECT_THAT(pane, HasSubstr("MARGARET THATCHERSON JR")) << pane;
  EXPECT_THAT(pane, HasSubstr("  09:15  ")) << pane;

  tmux.Resize(80, 24);
  for (int i = 0; i < 250 && Widest(pane) > 80; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pane = tmux.Capture();
  }
  pane = tmux.WaitFor("MARGARET THA");
  const std::string joined = tmux.CaptureJoined(false);
  EXPECT_LE(Widest(joined), 80u) << joined;
  EXPECT_EQ(pane.rfind("kestrel who --watch: ", 0), 0u) << pane;
  EXPECT_THAT(pane, HasSubstr("\nNode  Name")) << pane;
  EXPECT_THAT(pane, HasSubstr("On     Min\n")) << pane;
  EXPECT_THAT(pane, HasSubstr("  09:15  ")) << pane;

  // The board's drive is renamed away and a copy put in its place; node 1 logs off there.
  const std::filesystem::path c = board.board.DriveC();
  const std::filesystem::path away = board.root / "c.moved";
  std::filesystem::rename(c, away);
  std::filesystem::copy(away, c, std::filesystem::copy_options::recursive);
  board.LogOff(1, 2, "09:40", 25);
  ASSERT_EQ(testing::RunProcess(board, "1:OFF"), 0);
  pane = tmux.WaitFor("1     free");
  EXPECT_THAT(pane, HasSubstr("1     free")) << pane;
  tmux.Keys("q");
}

// A web server on loopback that serves one file, read afresh for every request, and counts
// the requests.
class PageServer {
 public:
  explicit PageServer(std::filesystem::path file) : file_(std::move(file)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                 listen(listener_, 8) == 0 &&
                 getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  bool Listening() const { return listening_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buffer[2048];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(c, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      const bool page = request.rfind("GET / ", 0) == 0;
      if (page) ++requests_;
      const std::string body = page ? ReadAll(file_) : "";
      const std::string reply = std::string("HTTP/1.0 ") + (page ? "200 OK" : "404 Not Found") +
                                "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                std::to_string(body.size()) +
                                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
      ssize_t written = write(c, reply.data(), reply.size());
      (void)written;
      close(c);
    }
  }

  std::filesystem::path file_;
  int listener_ = -1;
  bool listening_ = false;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each page carries its refresh, and Chromium honours it.
TEST(KestrelRefresh, PagesReloadThemselves) {
  WhoBoard board(2);
  board.LogOn(1, 2, "14:35");
  board.LogOff(1, 2, "14:50", 15);
  const std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  for (const char* command : {"callers", "stats", "who"}) {
    const std::filesystem::path page = board.root / (std::string(command) + ".html");
    ProcessResult made =
        RunProcess({KESTREL_BINARY, command, "--html", page.string(), "--refresh", "1"}, env,
                   board.root.string());
    ASSERT_EQ(made.status, 0) << command << ": " << made.err;
    EXPECT_THAT(ReadAll(page), HasSubstr("<head>\n<meta http-equiv=\"refresh\" content=\"1\">\n"))
        << command;

    // A browser left on the page (headless, kept open by its debugging port) loads it again
    // by itself; it is stopped by its process id once it has, or after 20 s.
    PageServer server(page);
    ASSERT_TRUE(server.Listening());
    std::vector<std::string> argv =
        testing::ChromiumFlags((board.root / (std::string(command) + ".profile")).string());
    argv.insert(argv.end(), {"--remote-debugging-port=0", server.Url()});
    const pid_t browser = testing::StartProcess(argv, kToolEnv, board.root.string());
    ASSERT_GT(browser, 0);
    for (int i = 0; i < 1000 && server.Requests() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(browser, SIGTERM);
    testing::WaitProcess(browser);
    EXPECT_GE(server.Requests(), 2) << command;
  }
}

TEST(KestrelRefresh, WantsAPageAndAWholeNumberOfSeconds) {
  WhoBoard board(1);
  const std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  const std::string page = (board.root / "p.html").string();
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"callers", "--refresh", "5"}, "--html"},
      {{"stats", "--html", page, "--refresh", "0"}, "from 1 to 86400, not 0"},
      {{"who", "--html", page, "--refresh", "1.5"}, "from 1 to 86400, not 1.5"},
      {{"who", "--html", page, "--refresh", "86401"}, "not 86401"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {KESTREL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, env, board.root.string());
    EXPECT_EQ(r.status, 2) << c.args.back();
    EXPECT_THAT(r.err, HasSubstr(c.said)) << c.args.back();
  }
  EXPECT_FALSE(std::filesystem::exists(page));
}

}  // namespace
}  // namespace nodlog
