#pragma once

#include <cstdint>

#include "platform/tui/type_ahead.hpp"

namespace qd::test {

// The type-ahead clock for one test: each letter is typed `step_ms` after the one before
// (a step longer than TypeAhead::kPauseMs makes every letter a new prefix), or at `now_ms`
// when the test sets it. The steady clock comes back at the end of the scope.
class TypeAheadClock {
 public:
  explicit TypeAheadClock(std::uint64_t step_ms) : saved_(tui::TypeAhead::clock) {
    step() = step_ms;
    now() = 1000000;
    tui::TypeAhead::clock = [] { return now() += step(); };
  }
  ~TypeAheadClock() { tui::TypeAhead::clock = saved_; }
  TypeAheadClock(const TypeAheadClock&) = delete;
  TypeAheadClock& operator=(const TypeAheadClock&) = delete;

  // Lets `ms` pass before the next letter, beyond the step.
  void wait(std::uint64_t ms) { now() += ms; }

 private:
  static std::uint64_t& step() {
    static std::uint64_t value = 0;
    return value;
  }
  static std::uint64_t& now() {
    static std::uint64_t value = 0;
    return value;
  }
  std::uint64_t (*saved_)();
};

}  // namespace qd::test
