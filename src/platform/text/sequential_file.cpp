#include "platform/text/sequential_file.hpp"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <utility>

#include "platform/text/text_rules.hpp"

namespace qd::text {

namespace {

constexpr int kEnd = -1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number is an optional sign, digits with an optional point (at least one digit), and an
// optional exponent: E or D, an optional sign and digits. Nothing else may stand in the field.
std::optional<double> parse_number(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa_start = i;
  std::size_t mantissa_digits = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) return std::nullopt;
  std::string normalized(text.substr(mantissa_start, i - mantissa_start));
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    normalized += 'e';
    const std::size_t exponent_start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
    normalized += text.substr(exponent_start, i - exponent_start);
  }
  if (i != text.size()) return std::nullopt;

  // strtod under the C locale, whatever the user's: the point is always '.', and the result is
  // correctly rounded, as std::from_chars would give, without the maths library that
  // std::from_chars brings into the program.
  static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char* end = nullptr;
  errno = 0;
  const double value = strtod_l(normalized.c_str(), &end, c_numbers);
  // A number too large or too small for a double is no number, as for std::from_chars.
  if (errno == ERANGE || end != normalized.c_str() + normalized.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

SequentialReader::SequentialReader(std::string bytes) : bytes_(std::move(bytes)) {}

bool SequentialReader::eof() const { return pos_ >= bytes_.size(); }

int SequentialReader::peek() {
  while (pos_ < bytes_.size() && bytes_[pos_] == '\0') {
    ++pos_;
    ++dropped_nuls_;
  }
  return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : kEnd;
}

void SequentialReader::take_line_end() {
  if (peek() == '\r') {
    ++pos_;
    if (peek() == '\n') ++pos_;
  }
}

std::string SequentialReader::read_line() {
  std::string line;
  for (int c = peek(); c != kEnd && c != '\r'; c = peek()) {
    line += static_cast<char>(c);
    ++pos_;
  }
  take_line_end();
  return line;
}

std::string SequentialReader::read_text_field() {
  for (int c = peek(); c == ' ' || c == '\t' || c == '\n'; c = peek()) ++pos_;

  std::string field;
  if (peek() == '"') {
    ++pos_;
    for (int c = peek(); c != kEnd && c != '"'; c = peek()) {
      field += static_cast<char>(c);
      ++pos_;
    }
    if (peek() == '"') ++pos_;
    while (peek() == ' ') ++pos_;
  } else {
    for (int c = peek(); c != kEnd && c != ',' && c != '\r'; c = peek()) {
      if (c != '\n') field += static_cast<char>(c);
      ++pos_;
    }
    field = trim_right(field);
  }
  if (peek() == ',') {
    ++pos_;
  } else {
    take_line_end();
  }
  return field;
}

std::optional<double> SequentialReader::read_number_field() {
  for (int c = peek(); c == ' ' || c == '\r' || c == '\n'; c = peek()) ++pos_;
  if (peek() == kEnd) return std::nullopt;

  std::string field;
  for (int c = peek(); c != kEnd && c != ' ' && c != ',' && c != '\r' && c != '\n'; c = peek()) {
    field += static_cast<char>(c);
    ++pos_;
  }
  while (peek() == ' ') ++pos_;
  if (peek() == ',' || peek() == '\n') {
    ++pos_;
  } else {
    take_line_end();
  }
  return parse_number(field);
}

void SequentialWriter::write_line(std::string_view line) {
  bytes_ += line;
  bytes_ += "\r\n";
}

}  // namespace qd::text
