#pragma once

#include <clocale>
#include <stdexcept>
#include <string>

namespace qd::test {

// Sets the program's locale for as long as it lives (C.UTF-8 for UTF-8, C otherwise), and
// sets it back to C afterwards. Put it first in a fixture, so that it acts before the rest.
class LocaleScope {
 public:
  explicit LocaleScope(bool utf8) {
    if (std::setlocale(LC_ALL, utf8 ? "C.UTF-8" : "C") == nullptr)
      throw std::runtime_error(std::string("no locale ") + (utf8 ? "C.UTF-8" : "C"));
  }
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
};

}  // namespace qd::test
