#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qd::os {

// Remembers the end of what a child wrote to its error output, so that a message can quote
// what it said last. Enough is kept for the closing messages of a ray tracer that wrote a
// long run of progress lines before them.
class StderrTail {
 public:
  static constexpr std::size_t kKeptBytes = 16384;

  void append(std::string_view bytes);

  // The last kKeptBytes bytes written (all of them when fewer), as they came.
  const std::string& bytes() const { return kept_; }

 private:
  std::string kept_;
};

}  // namespace qd::os
