#include "kestrel/reading/package_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "kestrel/reading/host_access.h"
#include "kestrel/reading/whole_file.h"
#include "messages/message_text.h"
#include "platform/host_names.h"
#include "records/node_config_record.h"
#include "records/package_names.h"

namespace nodlog::kestrel {
namespace {

// Reads at most `limit` bytes of the package file at `path`; `size` gets its length.
bool ReadPart(const std::filesystem::path& path, size_t limit, std::string& bytes, uint64_t& size,
              std::string& error) {
  HostFile f = ReadRegularFile(path.string(), limit);
  if (!f.ok) {
    error = path.string() + ": " + f.error;
    return false;
  }
  bytes = std::move(f.bytes);
  size = f.size;
  return true;
}

std::string Plural(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::vector<PackageFile> BuildPackageFiles(const PackageConfig& config) {
  std::string cfg;
  for (const auto& dir : config.pcboard_dirs) {
    NodeConfigRecord r;
    r.PcboardDir = dir;
    cfg += r.Serialize();
  }
  return {{package_file::kOptions, config.options.Serialize()},
          {package_file::kNodeConfig, cfg},
          {package_file::kMessages, BuildMessageFile(config.messages)}};
}

std::filesystem::path FindCaseBlind(const std::filesystem::path& dir, const std::string& name) {
  return dir / FindName(dir.string(), name).value_or(name);
}

bool ReadPackage(const std::filesystem::path& dir, PackageConfig& config,
                 std::vector<std::string>& notes, std::string& error) {
  config = PackageConfig{};
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    error = dir.string() + ": no such directory";
    return false;
  }

  std::string opt;
  uint64_t size = 0;
  auto opt_path = FindCaseBlind(dir, package_file::kOptions);
  if (!ReadPart(opt_path, OptionsRecord::kSize, opt, size, error)) return false;
  if (size != OptionsRecord::kSize) {
    error = opt_path.string() + ": " + Plural(size, "byte") + "; an options file is exactly " +
            std::to_string(OptionsRecord::kSize) +
            " bytes, and the program refuses any other length";
    return false;
  }
  OptionsRecord read = OptionsRecord::Parse(opt);
  config.options.Version = read.Version;
  config.options.BeepFrequency = read.BeepFrequency;
  config.options.BulletinMaxLines = read.BulletinMaxLines;
  config.options.BulletinDir = read.BulletinDir;
  config.options.OptionFlags1 = read.OptionFlags1 & OptionsRecord::kSoundFlag;

  std::string cfg;
  auto cfg_path = FindCaseBlind(dir, package_file::kNodeConfig);
  // Node numbers are 16-bit: records after node kMaxNodes are never read.
  if (!ReadPart(cfg_path, NodeConfigRecord::kSize * kMaxNodes, cfg, size, error)) return false;
  if (size > cfg.size()) {
    notes.push_back(cfg_path.string() + ": " + Plural(size / NodeConfigRecord::kSize, "record") +
                    "; node numbers go up to " + std::to_string(kMaxNodes) +
                    ", so the records after that one are never read");
  }
  size_t nodes = cfg.size() / NodeConfigRecord::kSize;
  if (nodes == 0) {
    error = cfg_path.string() + ": " + Plural(cfg.size(), "byte") + ", not one whole " +
            std::to_string(NodeConfigRecord::kSize) + "-byte node record";
    return false;
  }
  if (cfg.size() % NodeConfigRecord::kSize != 0) {
    notes.push_back(cfg_path.string() + ": the " +
                    Plural(cfg.size() % NodeConfigRecord::kSize, "byte") +
                    " after the last whole record are ignored");
  }
  for (size_t i = 0; i < nodes; ++i) {
    config.pcboard_dirs.push_back(
        NodeConfigRecord::Parse(std::string_view(cfg).substr(i * NodeConfigRecord::kSize))
            .PcboardDir);
  }

  std::string dat;
  auto dat_path = FindCaseBlind(dir, package_file::kMessages);
  // Record numbers are 16-bit: bytes after record kMaxMessageNumber are never read.
  const size_t dat_limit = MessageOffset(kMaxMessageNumber + 1);
  if (!ReadPart(dat_path, dat_limit, dat, size, error)) return false;
  if (size > dat.size()) {
    notes.push_back(dat_path.string() + ": the bytes after record " +
                    std::to_string(kMaxMessageNumber) + " are never read");
  }
  if (dat.size() < MessageOffset(1) + kMessageRecordSize) {
    error =
        dat_path.string() + ": " + Plural(dat.size(), "byte") + ", not one whole message record";
    return false;
  }
  if (dat == BuildMessageFile(DefaultMessages())) {
    config.messages = DefaultMessages();
    config.default_messages = true;
    return true;
  }
  config.default_messages = false;
  for (int n = 1; MessageOffset(n) < dat.size(); ++n) {
    std::string text = dat.substr(MessageOffset(n), kMessageRecordSize);
    if (text.size() < kMessageRecordSize) {
      notes.push_back(dat_path.string() + ": record " + std::to_string(n) + " is cut short (" +
                      Plural(text.size(), "byte") + ")");
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) config.messages[n] = text;
  }
  return true;
}

bool WritePackageFiles(const std::filesystem::path& dir, const std::vector<PackageFile>& files,
                       bool replace, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    error = dir.string() + ": cannot be made a directory";
    return false;
  }
  std::vector<std::filesystem::path> targets;
  for (const auto& f : files) {
    targets.push_back(FindCaseBlind(dir, f.name));
    if (!replace && std::filesystem::exists(targets.back(), ec)) {
      error = targets.back().string() + ": exists already; give --force to replace it";
      return false;
    }
  }

  mode_t mask = umask(0);
  umask(mask);
  std::vector<std::string> temps;
  auto discard = [&] {
    for (const auto& t : temps) unlink(t.c_str());
  };
  for (const auto& f : files) {
    std::string temp;
    int fd = CreateTemporaryFor((dir / f.name).string(), temp);
    if (fd < 0) {
      error = dir.string() + ": cannot create a file there (" + std::strerror(errno) + ")";
      discard();
      return false;
    }
    temps.push_back(temp);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    size_t done = 0;
    while (ok && done < f.bytes.size()) {
      ssize_t n = write(fd, f.bytes.data() + done, f.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
      error = (dir / f.name).string() + ": cannot be written (" + std::strerror(saved) + ")";
      discard();
      return false;
    }
  }
  // A file already there is kept under a second name (a hard link, so it never goes
  // missing for a node running meanwhile) until every new file is in place; when a later
  // rename fails, the files replaced before it come back.
  std::vector<std::string> kept(files.size());
  auto drop_kept = [&] {
    for (const auto& k : kept) {
      if (!k.empty()) unlink(k.c_str());
    }
  };
  for (size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    if (lstat(targets[i].c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string k = temps[i] + ".old";
    if (link(targets[i].c_str(), k.c_str()) != 0) {
      error = targets[i].string() +
              ": cannot keep the old file while the new one is put in place (" +
              std::strerror(errno) + ")";
      drop_kept();
      discard();
      return false;
    }
    kept[i] = k;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (rename(temps[i].c_str(), targets[i].c_str()) == 0) continue;
    error = targets[i].string() + ": cannot be put in place (" + std::strerror(errno) + ")";
    for (size_t k = i; k < temps.size(); ++k) unlink(temps[k].c_str());
    for (size_t j = 0; j < i; ++j) {
      if (kept[j].empty()) {
        unlink(targets[j].c_str());
      } else if (rename(kept[j].c_str(), targets[j].c_str()) == 0) {
        kept[j].clear();
      } else {
        error +=
            "; " + targets[j].string() + " could not be put back: its old bytes are in " + kept[j];
        kept[j].clear();
      }
    }
    drop_kept();
    return false;
  }
  drop_kept();
  return true;
}

}  // namespace nodlog::kestrel
