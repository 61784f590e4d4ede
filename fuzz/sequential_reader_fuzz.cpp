// The sequential reader on any bytes. The input's first byte chooses the reads, two bits per
// read in turn (0 and 3 a line, 1 a text field, 2 a number field); the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/text/sequential_file.hpp"

namespace {

using qd::fuzz::require;

enum class Read { Line, TextField, NumberField };

Read read_at(std::uint8_t pattern, std::size_t n) {
  switch ((pattern >> (2 * (n % 4))) & 3) {
    case 1: return Read::TextField;
    case 2: return Read::NumberField;
    default: return Read::Line;
  }
}

bool only_lines(std::uint8_t pattern) {
  for (std::size_t n = 0; n < 4; ++n)
    if (read_at(pattern, n) != Read::Line) return false;
  return true;
}

// The lines of a file by the rule, written independently of the reader: NULs are dropped, a
// line ends at a CR, an LF after the CR (NULs between them dropped) belongs to the line end,
// and reading goes on while a byte of the file, NUL or not, is left.
std::vector<std::string> lines_by_rule(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    for (; i < bytes.size() && bytes[i] != '\r'; ++i)
      if (bytes[i] != '\0') line += bytes[i];
    if (i < bytes.size()) {
      std::size_t after = i + 1;
      while (after < bytes.size() && bytes[after] == '\0') ++after;
      i = after < bytes.size() && bytes[after] == '\n' ? after + 1 : after;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool holds_any(std::string_view s, std::string_view bytes) { return s.find_first_of(bytes) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pattern = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  qd::text::SequentialReader reader(bytes);

  std::vector<std::string> lines;
  std::size_t reads = 0;
  while (!reader.eof()) {
    // Every read before the end takes at least one byte, so there are at most as many reads.
    require(reads < bytes.size(), "a read took no byte");
    switch (read_at(pattern, reads++)) {
      case Read::Line: {
        std::string line = reader.read_line();
        require(!holds_any(line, std::string_view("\r\0", 2)), "a line holds a CR or a NUL");
        lines.push_back(std::move(line));
        break;
      }
      case Read::TextField: {
        const std::string field = reader.read_text_field();
        require(field.find('\0') == std::string::npos, "a text field holds a NUL");
        // Only a field in double quotes may hold a comma or a line end, and it holds no quote.
        if (holds_any(field, ",\r\n")) require(field.find('"') == std::string::npos, "a field runs past its end");
        break;
      }
      case Read::NumberField: {
        const auto number = reader.read_number_field();
        require(!number || std::isfinite(*number), "a number field is not finite");
        break;
      }
    }
  }
  std::size_t nuls = 0;
  for (char c : bytes) nuls += c == '\0';
  require(reader.dropped_nuls() == nuls, "not every NUL byte was dropped");
  if (only_lines(pattern)) require(lines == lines_by_rule(bytes), "the lines differ from the rule");
  return 0;
}
