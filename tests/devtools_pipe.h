#ifndef NODLOG_TESTS_DEVTOOLS_PIPE_H_
#define NODLOG_TESTS_DEVTOOLS_PIPE_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "headless_chromium.h"
#include "process.h"

namespace nodlog::testing {

// Headless Chromium driven through the DevTools protocol on its debugging pipe (descriptors
// 3 and 4 of the browser: JSON messages, each ended by a NUL byte), with one page attached.
// Stopped by its process id at the end.
class DevToolsBrowser {
 public:
  explicit DevToolsBrowser(const std::string& profile) {
    int to_browser[2], from_browser[2];
    if (pipe2(to_browser, O_CLOEXEC) != 0 || pipe2(from_browser, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = ChromiumFlags(profile);
    argv.push_back("--remote-debugging-pipe");
    argv.push_back("--window-size=1000,700");
    argv.push_back("about:blank");
    pid_ = fork();
    if (pid_ == 0) {
      // Moved out of the way first: either pipe may stand on 3 or 4 already.
      const int reading = fcntl(to_browser[0], F_DUPFD, 10);
      const int writing = fcntl(from_browser[1], F_DUPFD, 10);
      dup2(reading, 3);
      dup2(writing, 4);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      close_range(5, ~0U, 0);
      std::vector<char*> args, env;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      std::vector<std::string> environment = kToolEnv;
      for (auto& e : environment) env.push_back(e.data());
      env.push_back(nullptr);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    close(to_browser[0]);
    close(from_browser[1]);
    out_ = to_browser[1];
    in_ = from_browser[0];
  }
  ~DevToolsBrowser() {
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitProcess(pid_, std::chrono::seconds(20));
    }
  }
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  // Opens a page on `url` and attaches to it; false when the browser does not answer.
  bool Open(const std::string& url) {
    auto target = Call("Target.createTarget", {{"url", url}});
    if (!target || !target->contains("targetId")) return false;
    auto session =
        Call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}});
    if (!session || !session->contains("sessionId")) return false;
    session_ = (*session)["sessionId"];
    return true;
  }

  // The value of the JavaScript `expression` on the page; nothing when it fails.
  std::optional<nlohmann::json> Evaluate(const std::string& expression) {
    auto r =
        Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session_);
    if (!r || !r->contains("result") || !(*r)["result"].contains("value")) return std::nullopt;
    return (*r)["result"]["value"];
  }

  // A call of `method`: its result, or nothing after 20 s or on an error.
  std::optional<nlohmann::json> Call(const std::string& method, const nlohmann::json& params,
                                     const std::string& session = "") {
    if (out_ < 0) return std::nullopt;
    const int id = ++last_id_;
    nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    std::string text = message.dump();
    text.push_back('\0');
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = write(out_, text.data() + at, text.size() - at);
      if (n <= 0) return std::nullopt;
      at += static_cast<size_t>(n);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      for (size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
        const nlohmann::json reply = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        if (reply.is_object() && reply.value("id", 0) == id) {
          if (!reply.contains("result")) return std::nullopt;
          return reply["result"];
        }
      }
      pollfd p{in_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[65536];
      const ssize_t n = read(in_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int last_id_ = 0;
  std::string buffer_;
  std::string session_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_DEVTOOLS_PIPE_H_
