/*
 * Tells whether the locale is UTF-8, converts between code points and bytes, and steps through
 * text by character. utf8_length() decides which sequences are valid; a byte outside one counts as
 * a character of its own, so a scan moves on over broken text. walk() does the forward stepping
 * for first() and, in the header, count() and advance(), while last() goes backwards with
 * previous().
 */
#include "platform/text/characters.hpp"

#include <langinfo.h>

#include <cstring>

namespace qd::text {

// Asked for every text drawn and every caret step: the answer is kept for the name the C
// library last gave, which stays where it is for as long as the locale does.
bool utf8_locale() {
  static const char* last_codeset = nullptr;
  static bool last_answer = false;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return false;
  if (codeset == last_codeset) return last_answer;
  last_codeset = codeset;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  // Stored before the early return, so that a name failing the test is remembered as a no.
  last_answer = false;
  // The tests stop at the first mismatch, a terminating zero included, so a short name is not read
  // past its end.
  if (lower(codeset[0]) != 'u' || lower(codeset[1]) != 't' || lower(codeset[2]) != 'f') return false;
  const char* rest = codeset[3] == '-' ? codeset + 4 : codeset + 3;
  // "UTF-8" and "utf8" pass; "UTF-16" fails at the '1'.
  last_answer = rest[0] == '8' && rest[1] == '\0';
  return last_answer;
}

Utf8Char decode_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t length = utf8_length(p, bytes.size() < 4 ? bytes.size() : 4);
  if (length == 1) return {};
  constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = p[0] & kLeadBits[length];
  // For E2 82 AC the lead leaves 2, then 0x82, then 0x20AC.
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3F);
  return {code, length};
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string encode_utf8(char32_t code_point) {
  std::string out;
  append_utf8(out, code_point);
  return out;
}

Characters::Walk Characters::walk(std::string_view bytes, std::size_t starts_before, std::size_t most) const {
  // Without this cap the loop could read past the end of the text.
  if (starts_before > bytes.size()) starts_before = bytes.size();
  if (!utf8_) {
    const std::size_t n = starts_before < most ? starts_before : most;
    return {n, n};
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 0;
  std::size_t n = 0;
  const std::size_t size = bytes.size();
  const auto continues = [p](std::size_t i) { return (p[i] & 0xC0) == 0x80; };
  // Only the start of a character is held to the limit: for 61 C3 A9 with starts_before 2, the
  // result is 3 bytes and 2 characters.
  while (at < starts_before && n < most) {
    const unsigned char lead = p[at];
    if (lead >= 0x80) {
      // Two-byte letters and most three-byte characters need no more than their continuation
      // bytes checked.
      if (lead >= 0xC2 && lead <= 0xDF && at + 1 < size && continues(at + 1)) at += 2;
      else if (lead >= 0xE1 && lead <= 0xEC && at + 2 < size && continues(at + 1) && continues(at + 2)) at += 3;
      else at += utf8_length(p + at, size - at);
      ++n;
      continue;
    }
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (std::uint64_t word; at + 8 <= starts_before && n + 8 <= most; at += 8, n += 8) {
      // Copied because p + at need not be aligned for a 64-bit read.
      std::memcpy(&word, p + at, 8);
      if ((word & kHighBits) != 0) break;
    }
    // Takes one ASCII byte when a whole word did not fit or held a non-ASCII byte; ten ASCII bytes
    // go as one word and two single steps.
    if (at < starts_before && n < most && p[at] < 0x80) {
      ++at;
      ++n;
    }
  }
  return {at, n};
}

std::string_view Characters::first(std::string_view text, std::size_t n) const {
  return text.substr(0, advance(text, 0, text.size(), n));
}

std::string_view Characters::last(std::string_view text, std::size_t n) const {
  std::size_t at = text.size();
  // Stepping back from the end makes the cost depend on n, not on the length of the text.
  for (; n > 0 && at > 0; --n) at = previous(text, text.size(), at);
  return text.substr(at);
}

}  // namespace qd::text
