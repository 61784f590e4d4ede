#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qd::text {

// Whether the program's locale (its LC_CTYPE, as setlocale made it) reads text as UTF-8.
bool utf8_locale();

// A valid UTF-8 sequence of two to four bytes: the shortest form of a code point from U+0080
// to U+10FFFF that is not a surrogate.
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0: no such sequence
};

// How long the valid multi-byte sequence at `p` (with `n` bytes readable) is, or 1 when none
// starts there: a lead byte 0xC2-0xDF takes one continuation byte (0x80-0xBF), 0xE0-0xEF two,
// 0xF0-0xF4 three; the value must need that many bytes, and be neither a surrogate nor past
// U+10FFFF (which the second byte tells after 0xE0, 0xED, 0xF0 and 0xF4).
inline std::size_t utf8_length(const unsigned char* p, std::size_t n) {
  const unsigned char lead = p[0];
  const auto follows = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < n && p[i] >= low && p[i] <= high;
  };
  if (lead < 0xC2 || lead > 0xF4) return 1;
  if (lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 1;
  if (lead <= 0xEF) {
    const bool second = lead == 0xE0 ? follows(1, 0xA0, 0xBF) : lead == 0xED ? follows(1, 0x80, 0x9F) : follows(1, 0x80, 0xBF);
    return second && follows(2, 0x80, 0xBF) ? 3 : 1;
  }
  const bool second = lead == 0xF0 ? follows(1, 0x90, 0xBF) : lead == 0xF4 ? follows(1, 0x80, 0x8F) : follows(1, 0x80, 0xBF);
  return second && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 1;
}

// The sequence at the start of `bytes` (at most four are looked at). None for an ASCII byte,
// a continuation byte, a lead byte without its continuation, an over-long or surrogate form.
Utf8Char decode_utf8(std::string_view bytes);

// The UTF-8 bytes of a code point up to U+10FFFF.
std::string encode_utf8(char32_t code_point);
void append_utf8(std::string& out, char32_t code_point);

// How a text falls into characters. Under UTF-8 a valid multi-byte sequence is one character
// and every other byte (ASCII, Latin-1, a stray continuation byte) is one on its own; otherwise
// every byte is one. Offsets stay bytes. Where a character ends is known from at most four
// bytes around it, so every step costs the same whatever the length of the text.
//
// `Bytes` is anything with operator[] giving the byte at an offset; `size` its length. An offset
// handed in is where a character starts (or the end), except for start_of().
class Characters {
 public:
  explicit Characters(bool utf8) : utf8_(utf8) {}
  // As the program's locale divides text now.
  static Characters of_locale() { return Characters(utf8_locale()); }
  bool utf8() const { return utf8_; }

  // The length of the character that starts at `at` (< size).
  template <class Bytes>
  std::size_t length_at(const Bytes& bytes, std::size_t size, std::size_t at) const {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (!utf8_ || lead < 0xC2 || lead > 0xF4) return 1;
    unsigned char window[4] = {};
    std::size_t n = 0;
    for (; n < 4 && at + n < size; ++n) window[n] = static_cast<unsigned char>(bytes[at + n]);
    return utf8_length(window, n);
  }

  // Where the character after the one at `at` starts (the size at the end).
  template <class Bytes>
  std::size_t next(const Bytes& bytes, std::size_t size, std::size_t at) const {
    return at >= size ? size : at + length_at(bytes, size, at);
  }

  // Where the character before `at` starts (0 at the start).
  template <class Bytes>
  std::size_t previous(const Bytes& bytes, std::size_t size, std::size_t at) const {
    if (at == 0) return 0;
    if (!utf8_ || !continuation(bytes[at - 1])) return at - 1;
    for (std::size_t back = 2; back <= 4 && back <= at; ++back) {
      if (continuation(bytes[at - back])) continue;
      return length_at(bytes, size, at - back) == back ? at - back : at - 1;
    }
    return at - 1;
  }

  // `at` when a character starts there; otherwise the start of the character that holds it.
  template <class Bytes>
  std::size_t start_of(const Bytes& bytes, std::size_t size, std::size_t at) const {
    if (!utf8_ || at == 0 || at >= size || !continuation(bytes[at])) return at;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
      if (continuation(bytes[at - back])) continue;
      return length_at(bytes, size, at - back) > back ? at - back : at;
    }
    return at;
  }

  // What walk() stepped over.
  struct Walk {
    std::size_t bytes = 0;
    std::size_t characters = 0;
  };
  // Steps over at most `most` characters at the start of `bytes`, starting none at or after
  // `starts_before` (so that a caller can keep a character that runs past `bytes` out). Runs of
  // ASCII go eight bytes at a time.
  Walk walk(std::string_view bytes, std::size_t starts_before, std::size_t most) const;

  // How many characters [from, to) of `text` holds.
  std::size_t count(std::string_view text, std::size_t from, std::size_t to) const {
    return walk(text.substr(from, to - from), to - from, to - from).characters;
  }
  std::size_t count(std::string_view text) const { return count(text, 0, text.size()); }
  // Where the character `n` characters after `from` starts, or `to` when [from, to) holds fewer.
  std::size_t advance(std::string_view text, std::size_t from, std::size_t to, std::size_t n) const {
    return from + walk(text.substr(from, to - from), to - from, n).bytes;
  }
  // The first / last `n` characters of `text`: the whole text when it holds no more.
  std::string_view first(std::string_view text, std::size_t n) const;
  std::string_view last(std::string_view text, std::size_t n) const;

 private:
  static bool continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

  bool utf8_;
};

}  // namespace qd::text
