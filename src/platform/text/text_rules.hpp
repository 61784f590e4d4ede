#pragma once

#include <string>
#include <string_view>

namespace qd::text {

// Blanks are code 32 only; tabs and other bytes are kept.
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);
std::string trim(std::string_view s);

// Maps a-z to A-Z; every other byte stays.
std::string upper(std::string_view s);

// The first or last n bytes; the whole text when n is at least its length, empty for n <= 0.
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);

// Byte-by-byte comparison that ignores the case of a-z only.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace qd::text
