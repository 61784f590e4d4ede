#include "platform/os/name_list.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qd::os {

void NameList::Free::operator()(Entry* p) const { std::free(p); }

NameList::NameList(NameList&& other) noexcept
    : entries_(std::move(other.entries_)), size_(other.size_), capacity_(other.capacity_),
      blocks_(std::move(other.blocks_)), block_used_(other.block_used_) {
  other.size_ = other.capacity_ = 0;
  other.blocks_.clear();
  other.block_used_ = kBlock;
}

NameList& NameList::operator=(NameList&& other) noexcept {
  entries_ = std::move(other.entries_);
  size_ = other.size_;
  capacity_ = other.capacity_;
  blocks_ = std::move(other.blocks_);
  block_used_ = other.block_used_;
  other.size_ = other.capacity_ = 0;
  other.blocks_.clear();
  other.block_used_ = kBlock;
  return *this;
}

NameList::~NameList() = default;

const char* NameList::long_name(const Entry& e) const {
  return blocks_[e.offset >> kBlockBits].get() + (e.offset & (kBlock - 1));
}

std::string_view NameList::operator[](std::size_t index) const {
  const Entry& e = entries_[index];
  if (e.length <= kHead) return {e.head, e.length};
  return {long_name(e), e.length};
}

// Room for `length` bytes at the end of the arena, in a new block where the last one has too
// little left. Blocks are left uninitialised: only the bytes a name takes are touched.
char* NameList::arena_room(std::size_t length) {
  if (kBlock - block_used_ < length) {
    // An entry's offset holds the block's number in its top bits.
    if (blocks_.size() == std::size_t{1} << (32 - kBlockBits)) throw std::bad_alloc();
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    block_used_ = 0;
  }
  char* room = blocks_.back().get() + block_used_;
  block_used_ += length;
  return room;
}

void NameList::add(std::string_view name) {
  if (size_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? 256 : capacity_ * 2;
    // Large blocks are mapped memory, which realloc moves by remapping, not by copying.
    void* p = std::realloc(entries_.get(), grown * sizeof(Entry));
    if (p == nullptr) throw std::bad_alloc();
    static_cast<void>(entries_.release());
    entries_.reset(static_cast<Entry*>(p));
    capacity_ = grown;
  }
  Entry& e = entries_[size_++];
  std::memset(e.head, 0, kHead);
  std::memcpy(e.head, name.data(), std::min(name.size(), kHead));
  e.length = static_cast<std::uint32_t>(name.size());
  e.offset = 0;
  if (name.size() > kHead) {
    char* room = arena_room(name.size());
    std::memcpy(room, name.data(), name.size());
    e.offset = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | (block_used_ - name.size()));
  }
}

namespace {
// Eight bytes of a head as one number that orders as the bytes do.
std::uint64_t big_endian(const char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return __builtin_bswap64(value);
}
}  // namespace

void NameList::sort() {
  // Heads decide most comparisons without leaving the entries; names cannot hold a NUL, so
  // zero padding sorts a shorter name before a longer one that starts with it.
  static_assert(kHead == 16);
  std::sort(entries_.get(), entries_.get() + size_, [this](const Entry& a, const Entry& b) {
    const std::uint64_t a0 = big_endian(a.head), b0 = big_endian(b.head);
    if (a0 != b0) return a0 < b0;
    const std::uint64_t a1 = big_endian(a.head + 8), b1 = big_endian(b.head + 8);
    if (a1 != b1) return a1 < b1;
    if (a.length <= kHead && b.length <= kHead) return false;
    const auto view = [this](const Entry& e) {
      return e.length <= kHead ? std::string_view(e.head, e.length) : std::string_view(long_name(e), e.length);
    };
    return view(a) < view(b);
  });
}

void NameList::clear() {
  entries_.reset();
  size_ = capacity_ = 0;
  blocks_.clear();
  block_used_ = kBlock;
}

}  // namespace qd::os
