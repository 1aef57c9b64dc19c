/*
 * Holds a list of open descriptors with the path, flags, device and inode of each, so that a later
 * test or open of the same path can be served from it. KeepTested and GiveBack put entries in;
 * AnswersTest looks without taking a match out; Take moves one out, and the taker then owns its
 * descriptor. Before a match counts, StillThere compares it with what the host path names now.
 */
#include "platform/kept_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "platform/host_calls.h"

namespace nodlog {
namespace {

// O_CREAT creates nothing of a file that is there, so it does not tell two opens apart.
int Kind(int flags) { return flags & ~O_CREAT; }

}  // namespace

bool KeptDescriptors::StillThere(KeptDescriptor& kept) {
  struct stat st;
  // An open descriptor keeps its inode in use on a local disk, so an equal device and inode pair
  // means the same file rather than a new one with a reused number.
  if (HostCall<&HostCalls::stat>(kept.host.c_str(), &st) != 0 || st.st_dev != kept.opened.device ||
      st.st_ino != kept.opened.inode) {
    return false;
  }
  kept.opened.size = st.st_size;
  return true;
}

void KeptDescriptors::CloseAt(size_t i) {
  HostCallTable().close(kept_[i].opened.fd);
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
}

void KeptDescriptors::KeepTested(KeptDescriptor kept) {
  if (keeping_ == Keeping::kBriefly) {
    DropAll();
  }
  kept.kept_at = std::chrono::steady_clock::now();
  Add(std::move(kept));
}

void KeptDescriptors::Add(KeptDescriptor kept) {
  // Room at once for the files of a run (a dozen), rather than grown and moved twice.
  constexpr size_t kUsualCount = 16;
  if (kept_.capacity() == 0) {
    kept_.reserve(kUsualCount);
  }
  kept_.push_back(std::move(kept));
}

void KeptDescriptors::GiveBack(KeptDescriptor kept) {
  if (keeping_ != Keeping::kForTheRun || kept.fs != SharedFileSystem::kLocal) {
    HostCallTable().close(kept.opened.fd);
    return;
  }
  Add(std::move(kept));  // kept for the run: its time does not matter
}

bool KeptDescriptors::AnswersTest(const std::string& path) {
  if (keeping_ == Keeping::kBriefly) {
    DropAll();
    return false;
  }
  // The loop runs from the end, so an erase in CloseAt shifts only entries already visited, and
  // the newest match is tried first.
  for (size_t i = kept_.size(); i-- > 0;) {
    if (kept_[i].path != path) continue;
    if (StillThere(kept_[i])) return true;
    CloseAt(i);
  }
  return false;
}

std::optional<KeptDescriptor> KeptDescriptors::Take(const std::string& path, int flags) {
  std::optional<KeptDescriptor> taken;
  if (keeping_ == Keeping::kBriefly) {
    if (!kept_.empty() && (flags & O_ACCMODE) == O_RDONLY && kept_.back().path == path &&
        std::chrono::steady_clock::now() - kept_.back().kept_at <= kProbeLife &&
        StillThere(kept_.back())) {
      // The entry must leave the list before DropAll, which would otherwise close the descriptor
      // being handed out.
      taken = std::move(kept_.back());
      kept_.pop_back();
    }
    DropAll();
    return taken;
  }
  for (size_t i = kept_.size(); i-- > 0;) {
    if (kept_[i].path != path || Kind(kept_[i].flags) != Kind(flags)) continue;
    if (!StillThere(kept_[i])) {
      CloseAt(i);
      continue;
    }
    taken = std::move(kept_[i]);
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  return taken;
}

void KeptDescriptors::Drop(const std::string& path) {
  for (size_t i = kept_.size(); i-- > 0;) {
    if (kept_[i].path == path) CloseAt(i);
  }
}

void KeptDescriptors::DropAll() {
  for (const KeptDescriptor& kept : kept_) {
    HostCallTable().close(kept.opened.fd);
  }
  kept_.clear();
}

}  // namespace nodlog
