#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qd::os {

// Remembers the end of what a child wrote to its error output, so that a message can quote
// the last thing it said.
class StderrTail {
 public:
  static constexpr std::size_t kTextBytes = 200;

  void append(std::string_view bytes);

  // The last non-empty lines (a CR or an LF ends a line; blanks and tabs at either end are
  // dropped), joined by LF, as many as fit in kTextBytes; when the last line alone is longer,
  // its last kTextBytes.
  std::string text() const;

 private:
  static constexpr std::size_t kKeptBytes = 4096;
  std::string kept_;
};

}  // namespace qd::os
