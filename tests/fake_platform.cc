#include "fake_platform.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <utility>

#include "platform/host_names.h"
#include "platform/posix_files.h"

namespace nodlog::testing {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
  return it != text.end();
}

// A real channel whose reads and writes first ask the platform for an injected failure.
class InjectingChannel : public FileChannel {
 public:
  InjectingChannel(FakePlatform& platform, std::string path, std::unique_ptr<FileChannel> inner)
      : platform_(platform), path_(std::move(path)), inner_(std::move(inner)) {}

  int64_t Length() override { return inner_->Length(); }
  std::string Get(int64_t position, size_t n) override {
    platform_.MaybeFail(path_, FakePlatform::FileOp::kRead);
    return inner_->Get(position, n);
  }
  size_t GetInto(int64_t position, std::span<char> into) override {
    platform_.MaybeFail(path_, FakePlatform::FileOp::kRead);
    return inner_->GetInto(position, into);
  }
  void Put(int64_t position, std::string_view bytes) override {
    platform_.MaybeFail(path_, FakePlatform::FileOp::kWrite);
    inner_->Put(position, bytes);
  }
  bool AtEnd() override { return inner_->AtEnd(); }
  std::string ReadLine() override {
    platform_.MaybeFail(path_, FakePlatform::FileOp::kRead);
    return inner_->ReadLine();
  }
  void Write(std::string_view bytes) override {
    platform_.MaybeFail(path_, FakePlatform::FileOp::kWrite);
    inner_->Write(bytes);
  }
  void Guard() override { inner_->Guard(); }
  void Unguard() override { inner_->Unguard(); }
  bool CreatedByOpen() const override { return inner_->CreatedByOpen(); }
  bool LengthMayLag() const override { return inner_->LengthMayLag(); }

 private:
  FakePlatform& platform_;
  std::string path_;
  std::unique_ptr<FileChannel> inner_;
};

}  // namespace

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

void FakePlatform::PressKeyAt(double tick, int key) {
  // Kept in order of tick; keys of the same tick in the order they were given.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), tick,
                             [](double t, const Key& k) { return t < k.tick; });
  keys_.insert(at, Key{tick, key});
}

void FakePlatform::MouseAt(double tick, MouseState state) {
  auto at = std::upper_bound(mouse_.begin(), mouse_.end(), tick,
                             [](double t, const Mouse& m) { return t < m.tick; });
  mouse_.insert(at, Mouse{tick, state});
}

void FakePlatform::InjectFailure(std::string path_part, FileOp op, int16_t number, int count) {
  injections_.push_back(Injection{std::move(path_part), op, number, count});
}

FakePlatform::Injection* FakePlatform::DueInjection(const std::string& path, FileOp op) {
  for (Injection& i : injections_) {
    if (i.op == op && i.count != 0 && ContainsIgnoringCase(path, i.path_part)) return &i;
  }
  return nullptr;
}

void FakePlatform::MaybeFail(const std::string& path, FileOp op) {
  Injection* due = DueInjection(path, op);
  if (!due) return;
  if (due->count > 0) --due->count;
  throw Failure{due->number, false, path};
}

PosixFiles& FakePlatform::Files() {
  if (!files_ || files_environment_ != environment || files_working_dir_ != working_dir) {
    files_.reset();
    files_ = std::make_unique<PosixFiles>(environment, working_dir);
    files_environment_ = environment;
    files_working_dir_ = working_dir;
  }
  return *files_;
}

std::string FakePlatform::ScreenText() const {
  std::string text;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    text += screen.RowText(row);
    text += '\n';
  }
  return text;
}

std::string FakePlatform::CommandTail() { return command_tail; }

const std::vector<std::string>& FakePlatform::Environment() { return environment; }

// A test that forgot to map its board would write into the host's own directories (a
// KESTREL.ERR in the root, say); such a write is a fault of the test, not a case to run.
void FakePlatform::RefuseWriteOutsideTemp(const std::string& path) {
  HostNames::Resolution r = HostNames(environment, working_dir).Resolve(path);
  if (r.failure != 0) return;
  std::string temp = std::filesystem::temp_directory_path().string();
  if (r.host_path.rfind(temp, 0) != 0) {
    throw std::logic_error("test writes outside the temporary directory: " + r.host_path);
  }
}

std::unique_ptr<FileChannel> FakePlatform::Open(const std::string& path, FileMode mode,
                                                FileAccess access) {
  opens.push_back(OpenRecord{path, mode, access});
  MaybeFail(path, FileOp::kOpen);
  if (mode != FileMode::kInput) RefuseWriteOutsideTemp(path);
  return std::make_unique<InjectingChannel>(*this, path,
                                            HostFilesPlatform::Open(path, mode, access));
}

bool FakePlatform::CanOpenForReading(const std::string& path) {
  if (DueInjection(path, FileOp::kOpen)) return false;
  return HostFilesPlatform::CanOpenForReading(path);
}

void FakePlatform::Remove(const std::string& path) {
  MaybeFail(path, FileOp::kRemove);
  RefuseWriteOutsideTemp(path);
  HostFilesPlatform::Remove(path);
}

std::optional<int> FakePlatform::ReadKey() {
  ++key_reads;
  if (keys_.empty() || keys_.front().tick > now) return std::nullopt;
  int key = keys_.front().key;
  keys_.erase(keys_.begin());
  return key;
}

MouseState FakePlatform::ReadMouse() {
  MouseState state;
  for (const Mouse& m : mouse_) {
    if (m.tick > now) break;
    state = m.state;
  }
  return state;
}

void FakePlatform::Sleep(double seconds) {
  sleeps.push_back(seconds);
  now += std::max(0.0, seconds) * kTicksPerSecond;
}

void FakePlatform::Tone(int frequency, double ticks) {
  tones.push_back({frequency, ticks, now});
  now += std::max(0.0, ticks);
}

}  // namespace nodlog::testing
