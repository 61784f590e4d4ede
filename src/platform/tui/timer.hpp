#pragma once

#include <cstdint>
#include <functional>

namespace qd::tui {

class Application;

// Work that the event loop (a modal one too) runs once the terminal's clock reaches a time,
// between events: after typing pauses, say. A form owns its timers; one that goes stops.
class Timer {
 public:
  Timer(Application& app, std::function<void()> work);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs the work once the clock reaches `at_ms`, instead of any time set before.
  void start_at(std::uint64_t at_ms);
  void stop() { running_ = false; }
  bool running() const { return running_; }
  std::uint64_t due_ms() const { return at_ms_; }

 private:
  friend class Application;
  Application& app_;
  std::function<void()> work_;
  std::uint64_t at_ms_ = 0;
  bool running_ = false;
};

}  // namespace qd::tui
