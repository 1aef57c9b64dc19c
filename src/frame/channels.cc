#include "frame/channels.h"

namespace nodlog {

std::unique_ptr<FileChannel>* ChannelTable::Slot(int number) {
  return number >= 1 && number <= channel::kLast ? &open_[static_cast<size_t>(number)] : nullptr;
}

FileChannel& ChannelTable::Open(int number, Platform& platform, const std::string& path,
                                FileMode mode, FileAccess access) {
  std::unique_ptr<FileChannel>* slot = Slot(number);
  if (slot == nullptr) throw Failure{failure::kBadFileNameOrNumber};
  slot->reset();
  *slot = platform.Open(path, mode, access);
  return **slot;
}

bool ChannelTable::IsOpen(int number) const {
  return number >= 1 && number <= channel::kLast && open_[static_cast<size_t>(number)] != nullptr;
}

FileChannel& ChannelTable::Get(int number) {
  std::unique_ptr<FileChannel>* slot = Slot(number);
  if (slot == nullptr || *slot == nullptr) throw Failure{failure::kBadFileNameOrNumber};
  return **slot;
}

void ChannelTable::Close(int number) {
  if (std::unique_ptr<FileChannel>* slot = Slot(number)) slot->reset();
}

void ChannelTable::CloseAll() {
  for (std::unique_ptr<FileChannel>& file : open_) file.reset();
}

}  // namespace nodlog
