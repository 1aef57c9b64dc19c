#ifndef NODLOG_PLATFORM_KEPT_DESCRIPTORS_H_
#define NODLOG_PLATFORM_KEPT_DESCRIPTORS_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {

// How long the files layer keeps the descriptors it has opened.
//
// kBriefly (a long-lived user, such as a watching view, which may test a file and then wait):
// only the descriptor of the last test that found a file is kept, for an open of the same
// path that only reads and follows within kProbeLife; no lock is held by it.
//
// kForTheRun (one run of the logger, which ends within a second): every descriptor of a
// regular file on a disk of this machine is kept until the run ends, and holds a shared
// flock from the test or open that found no exclusive one of another (ShareHold::kWhileOpen),
// as a DOS open in deny-none keeps another's deny-all open out while it is open. A channel
// gives its descriptor back when it is closed, unless it holds the guard. A test of a path
// that has a kept descriptor, and an open of it with the same flags, take that one in place
// of a new open, while the host path still names the file it holds (one stat); its bytes
// and length are always read afresh.
enum class Keeping { kBriefly, kForTheRun };

inline constexpr std::chrono::milliseconds kProbeLife{500};

struct KeptDescriptor {
  std::string path;  // the DOS path, as asked
  std::string host;
  int flags = 0;  // of the open (a test's: read-only)
  RegularOpen opened;
  SharedFileSystem fs = SharedFileSystem::kLocal;
  std::chrono::steady_clock::time_point kept_at;
};

class KeptDescriptors {
 public:
  explicit KeptDescriptors(Keeping keeping) : keeping_(keeping) {}
  ~KeptDescriptors() { DropAll(); }
  KeptDescriptors(const KeptDescriptors&) = delete;
  KeptDescriptors& operator=(const KeptDescriptors&) = delete;

  Keeping keeping() const { return keeping_; }
  // The sharing rule's hold for a test or an open of this layer.
  ShareHold Hold() const {
    return keeping_ == Keeping::kForTheRun ? ShareHold::kWhileOpen : ShareHold::kGiveBack;
  }

  // Keeps the descriptor of a test that found a file (kBriefly: in place of any kept before).
  void KeepTested(KeptDescriptor kept);
  // A channel's descriptor at its close, holding no record lock: kept for the run (a disk of
  // this machine only), or closed.
  void GiveBack(KeptDescriptor kept);

  // Whether a kept descriptor answers a test of `path`: the file at its host path now is the
  // one a kept descriptor holds (kForTheRun only; kBriefly tests always look afresh and drop
  // what was kept).
  bool AnswersTest(const std::string& path);
  // The kept descriptor of `path` that an open with `flags` may take: the file at its host
  // path now is the one it holds (its `size` then set to the file's length now). One whose
  // file has gone or been replaced is closed.
  std::optional<KeptDescriptor> Take(const std::string& path, int flags);

  // Closes what is kept of `path` (it is being deleted), or everything (the descriptors have
  // run out: a new open comes first).
  void Drop(const std::string& path);
  void DropAll();
  // Lets go of the descriptors without closing them: the process is about to end.
  void Forget() { kept_.clear(); }
  bool Empty() const { return kept_.empty(); }

 private:
  // The stat of `kept`'s host path shows the file it holds; its size then set from it.
  static bool StillThere(KeptDescriptor& kept);
  void CloseAt(size_t i);
  void Add(KeptDescriptor kept);

  Keeping keeping_;
  std::vector<KeptDescriptor> kept_;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_KEPT_DESCRIPTORS_H_
