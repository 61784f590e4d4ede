#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

// A list of names made to hold millions: a name of up to 16 bytes lives in its own entry of
// 24 bytes, a longer one in an arena of blocks that are filled one after the other and never
// moved; entries grow in place (realloc), so a growing list never needs the old and the new
// storage at once, and a list of longer names costs their bytes and no copy of them.
class NameList {
 public:
  NameList() = default;
  NameList(NameList&& other) noexcept;
  NameList& operator=(NameList&& other) noexcept;
  ~NameList();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t index) const;

  void add(std::string_view name);
  // Byte by byte, as unsigned bytes.
  void sort();
  void clear();

 private:
  static constexpr std::size_t kHead = 16;
  // A block of the arena; a name (at most NAME_MAX bytes) never spans two.
  static constexpr std::size_t kBlockBits = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  // Plain bytes, so that realloc may move them.
  struct Entry {
    char head[kHead];  // the name's first bytes, zero-padded
    std::uint32_t offset;  // where a longer name lies whole in the arena: block, then place
    std::uint32_t length;
  };
  struct Free {
    void operator()(Entry* p) const;
  };

  const char* long_name(const Entry& e) const;
  char* arena_room(std::size_t length);

  std::unique_ptr<Entry[], Free> entries_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = kBlock;  // bytes taken in the last block
};

}  // namespace qd::os
