#ifndef NODLOG_TOOLS_KESTREL_READING_NAME_TABLE_H_
#define NODLOG_TOOLS_KESTREL_READING_NAME_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog::kestrel {

// The callers' names met, each once by its bytes, numbered in the order met: a call costs a
// hash of its name and a compare, no string. The names' bytes stand one after the other in
// one string, and a slot says where its name is, so that a look-up reads the slot and the
// bytes and nothing between them.
class NameTable {
 public:
  uint32_t Number(std::string_view name) {
    const uint64_t hash = Hash(name);
    const auto check = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = slots_[i];
      if (slot.number == kEmpty) {
        slot = {check, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(bytes_.size()),
                static_cast<uint32_t>(name.size())};
        names_.push_back(slot);
        bytes_.append(name);
        if (names_.size() * 2 > slots_.size()) Grow();
        return static_cast<uint32_t>(names_.size() - 1);
      }
      if (slot.check == check && slot.size == name.size() &&
          Same(bytes_.data() + slot.at, name.data(), name.size())) {
        return slot.number;
      }
    }
  }
  std::string_view Name(uint32_t number) const {
    return std::string_view(bytes_).substr(names_[number].at, names_[number].size);
  }
  size_t Size() const { return names_.size(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static uint64_t Load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  // The bytes of a name shorter than eight as one word, in a few loads: for four to seven
  // the first four and the last four (overlapping), else the first, middle and last byte.
  static uint64_t Short(const char* p, size_t size) {
    if (size >= 4) {
      uint32_t first;
      uint32_t last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + size - 4, 4);
      return first | static_cast<uint64_t>(last) << 32;
    }
    if (size == 0) return 0;
    return static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint64_t>(static_cast<unsigned char>(p[size / 2])) << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(p[size - 1])) << 16;
  }
  static uint64_t Mix(uint64_t hash, uint64_t word) {
    constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ word) * kOdd;
    return hash ^ (hash >> 32);
  }
  // A name's bytes mixed eight at a time, the last eight overlapping those before: a step or
  // two for a name of the log's width. A product carries only upwards, so each step folds
  // the high half down, and the end mixes once more, so that the low bits (the slot) depend
  // on every byte.
  static uint64_t Hash(std::string_view name) {
    const char* p = name.data();
    const size_t size = name.size();
    uint64_t hash = size;
    if (size < 8) return Mix(Mix(hash, Short(p, size)), 0);
    // Most names: eight bytes and the last eight, in two steps and no loop.
    if (size <= 16) return Mix(Mix(Mix(hash, Load(p)), Load(p + size - 8)), 0);
    for (size_t at = 0; at + 8 < size; at += 8) hash = Mix(hash, Load(p + at));
    return Mix(Mix(hash, Load(p + size - 8)), 0);
  }
  // The `size` bytes at `a` and at `b` are the same: compared as Hash reads them.
  static bool Same(const char* a, const char* b, size_t size) {
    if (size < 8) return Short(a, size) == Short(b, size);
    if (size <= 16) {
      return ((Load(a) ^ Load(b)) | (Load(a + size - 8) ^ Load(b + size - 8))) == 0;
    }
    for (size_t at = 0; at + 8 < size; at += 8) {
      if (Load(a + at) != Load(b + at)) return false;
    }
    return Load(a + size - 8) == Load(b + size - 8);
  }
  struct Slot {
    uint32_t check = 0;  // the high half of the name's hash
    uint32_t number = kEmpty;
    uint32_t at = 0;  // of the name's bytes in `bytes_`
    uint32_t size = 0;
  };
  size_t Mask() const { return slots_.size() - 1; }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : names_) {
      size_t i = Hash(Name(slot.number)) & Mask();
      while (slots_[i].number != kEmpty) i = (i + 1) & Mask();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(1024);  // a power of two, at most half full
  std::vector<Slot> names_;                            // by number, as in their slots
  std::string bytes_;                                  // the names', code page 437
};

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_NAME_TABLE_H_
