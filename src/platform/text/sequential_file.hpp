#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd::text {

// Reads a sequential text file's bytes the way the program's files are read:
//  - a line runs to the next CR; an LF right after the CR belongs to the line end; a lone
//    LF stays in the line; NUL bytes are dropped; the last line may end at end of file.
//  - a text field skips leading blanks, tabs and LFs; a field that starts with '"' runs to
//    the next '"'; otherwise it runs to the next comma or CR (LFs and NULs inside are
//    skipped) and loses its trailing blanks. The delimiter is consumed: a comma, or a CR with
//    the LF right after it (after a closing '"', blanks up to the delimiter go with it).
//  - a number field skips leading blanks (and line ends) and ends at a blank, a comma or a
//    line end; the text between is the number (sign, digits, point, E or D exponent). Blanks
//    after it and then one comma or line end are consumed.
class SequentialReader {
 public:
  explicit SequentialReader(std::string bytes);

  bool eof() const;
  std::string read_line();
  std::string read_text_field();
  // No value when the field is not a number (or there is no field left).
  std::optional<double> read_number_field();
  // How many NUL bytes were dropped so far.
  std::size_t dropped_nuls() const { return dropped_nuls_; }

 private:
  // The next byte (NULs before it are dropped), or -1 at the end.
  int peek();
  // Consumes a CR and an LF right after it, if a CR is next.
  void take_line_end();

  std::string bytes_;
  std::size_t pos_ = 0;
  std::size_t dropped_nuls_ = 0;
};

// Builds the bytes of a sequential text file: each line is written unchanged plus CR LF.
class SequentialWriter {
 public:
  void write_line(std::string_view line);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace qd::text
