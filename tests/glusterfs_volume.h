#ifndef NODLOG_TESTS_GLUSTERFS_VOLUME_H_
#define NODLOG_TESTS_GLUSTERFS_VOLUME_H_

// A GlusterFS volume on this machine, mounted twice through its FUSE client, the two mounts
// standing for two machines that share a board directory. glusterd listens on a loopback
// address of its own, with its working and run directories, its socket, the brick and the
// mount points under one temporary directory; everything it started is stopped by process
// id when the volume goes.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog::testing {

// One volume on the machine at a time: the bricks of two glusterd take ports from one range
// on every address, and the plain and the sanitized test runs may overlap. Held from before
// glusterd starts until everything it started is gone (the first member made, the last one
// ended).
class MachineWideGlusterLock {
 public:
  MachineWideGlusterLock()
      : fd_(open("/tmp/nodlog-glusterfs-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~MachineWideGlusterLock() {
    if (fd_ >= 0) close(fd_);
  }
  MachineWideGlusterLock(const MachineWideGlusterLock&) = delete;
  MachineWideGlusterLock& operator=(const MachineWideGlusterLock&) = delete;

 private:
  int fd_;
};

class GlusterVolume {
 public:
  // `address` a loopback address (127.0.0.0/8 but not 127.0.0.1, which glusterd refuses
  // for a brick) that no other volume of the tests uses; `mount_options` are given to each
  // FUSE client (for instance "--direct-io-mode=enable").
  explicit GlusterVolume(std::string address, std::vector<std::string> mount_options = {})
      : address_(std::move(address)), dir_(MakeTempDir("nodlog-gluster")) {
    namespace fs = std::filesystem;
    for (const char* d : {"work", "run", "log", "brick", "m1", "m2"})
      fs::create_directory(dir_ / d);
    {
      std::ofstream vol(dir_ / "glusterd.vol");
      vol << "volume management\n"
             "    type mgmt/glusterd\n"
             "    option working-directory "
          << (dir_ / "work").string()
          << "\n"
             "    option run-directory "
          << (dir_ / "run").string() << "\n    option glusterd-sockfile " << Socket()
          << "\n    option transport-type socket\n"
             "    option transport.address-family inet\n"
             "    option transport.socket.bind-address "
          << address_
          << "\n"
             "    option transport.socket.listen-port 24007\n"
             "    option ping-timeout 0\n"
             "    option event-threads 1\n"
             "end-volume\n";
    }
    glusterd_ = StartProcess({"/usr/sbin/glusterd", "-N", "-f", (dir_ / "glusterd.vol").string(),
                              "-l", (dir_ / "log" / "glusterd.log").string()},
                             {"PATH=/usr/sbin:/usr/bin:/bin"}, dir_.string());
    if (!Until([&] { return Cli({"volume", "info"}); })) {
      Fail("glusterd did not answer");
      return;
    }
    const std::string brick = address_ + ":" + Brick().string();
    if (!Cli({"volume", "create", kName, brick, "force"})) {
      Fail("volume create");
      return;
    }
    created_ = true;
    if (!Cli({"volume", "start", kName})) {
      Fail("volume start");
      return;
    }
    for (const char* m : {"m1", "m2"}) {
      std::vector<std::string> argv = {"/usr/sbin/glusterfs",
                                       "-N",
                                       "--volfile-server=" + address_,
                                       std::string("--volfile-id=") + kName,
                                       "-l",
                                       (dir_ / "log" / (std::string(m) + ".log")).string()};
      for (const std::string& o : mount_options) argv.push_back(o);
      argv.push_back((dir_ / m).string());
      clients_.push_back(StartProcess(argv, {"PATH=/usr/sbin:/usr/bin:/bin"}, dir_.string()));
      const std::string mount = (dir_ / m).string();
      if (!Until([&] { return IsFuse(mount); })) {
        Fail(std::string("mount of ") + m);
        return;
      }
      mounts_.push_back(mount);
    }
    ready_ = true;
  }

  ~GlusterVolume() {
    for (const std::string& m : mounts_) umount2(m.c_str(), MNT_DETACH);
    for (pid_t pid : clients_) Stop(pid);
    // The brick's process is glusterd's child no more: it is found by its pid file, and
    // its socket, in glusterd's fixed run directory, by its "-S" argument.
    std::vector<pid_t> bricks;
    std::vector<std::string> sockets;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir_ / "run", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".pid") continue;
      std::ifstream in(it->path());
      pid_t pid = 0;
      if (!(in >> pid) || pid <= 0) continue;
      bricks.push_back(pid);
      std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
      std::string arg;
      while (std::getline(cmdline, arg, '\0')) {
        if (arg == "-S" && std::getline(cmdline, arg, '\0')) sockets.push_back(arg);
      }
    }
    if (created_) {
      Cli({"volume", "stop", kName, "force"});
      Cli({"volume", "delete", kName});
    }
    for (pid_t pid : bricks) kill(pid, SIGKILL);
    Stop(glusterd_);
    for (const std::string& socket : sockets) std::filesystem::remove(socket, ec);
    // The brick's log goes where glusterd puts every brick's, named after the brick's path.
    std::string log = Brick().string().substr(1);
    for (char& c : log) {
      if (c == '/') c = '-';
    }
    std::filesystem::remove("/var/log/glusterfs/bricks/" + log + ".log", ec);
    std::filesystem::remove_all(dir_, ec);
  }
  GlusterVolume(const GlusterVolume&) = delete;
  GlusterVolume& operator=(const GlusterVolume&) = delete;

  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }
  // The two mounts of the one volume.
  std::filesystem::path Mount(int which) const { return mounts_.at(static_cast<size_t>(which)); }
  // The brick's directory: what the server holds, the volume's root.
  std::filesystem::path Brick() const { return dir_ / "brick" / "b"; }

 private:
  static constexpr const char* kName = "nodlog";

  std::string Socket() const { return (dir_ / "run" / "glusterd.socket").string(); }

  bool Cli(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"/usr/sbin/gluster", "--glusterd-sock=" + Socket(),
                                     "--mode=script"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, {"PATH=/usr/sbin:/usr/bin:/bin"}, dir_.string()).status == 0;
  }

  static bool IsFuse(const std::string& path) {
    struct statfs fs {};
    return statfs(path.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x65735546;
  }

  template <typename F>
  static bool Until(F&& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitProcess(pid, std::chrono::seconds(10)) < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  void Fail(const std::string& what) { error_ = what + " (logs in " + dir_.string() + "/log)"; }

  MachineWideGlusterLock lock_;
  std::string address_;
  std::filesystem::path dir_;
  pid_t glusterd_ = -1;
  std::vector<pid_t> clients_;
  std::vector<std::string> mounts_;
  bool created_ = false;
  bool ready_ = false;
  std::string error_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_GLUSTERFS_VOLUME_H_
