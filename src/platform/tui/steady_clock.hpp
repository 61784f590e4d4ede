#pragma once

#include <chrono>
#include <cstdint>

namespace qd::tui {

// Milliseconds of the steady clock: the default clock of the lists' timings.
inline std::uint64_t steady_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace qd::tui
