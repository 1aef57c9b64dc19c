#include "frame/channels.h"

namespace nodlog {

FileChannel& ChannelTable::Open(int number, Platform& platform, const std::string& path,
                                FileMode mode, FileAccess access) {
  Close(number);
  auto file = platform.Open(path, mode, access);
  FileChannel& ref = *file;
  open_[number] = std::move(file);
  return ref;
}

bool ChannelTable::IsOpen(int number) const { return open_.count(number) != 0; }

FileChannel& ChannelTable::Get(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) throw Failure{failure::kBadFileNameOrNumber};
  return *it->second;
}

void ChannelTable::Close(int number) { open_.erase(number); }

void ChannelTable::CloseAll() { open_.clear(); }

}  // namespace nodlog
