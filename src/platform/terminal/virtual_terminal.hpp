#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/terminal/row_fold.hpp"
#include "platform/terminal/terminal.hpp"

namespace qd::term {

// A terminal in memory: a grid that records what was presented, and a scripted queue of
// events. Tests and benchmarks drive the toolkit through it. Its size is the one given, then
// the last resize delivered; one row shorter than the grids presented, it shows them as a
// real terminal does, without their spare row (RowFold), and clicks are scripted in its rows.
class VirtualTerminal final : public Terminal {
 public:
  explicit VirtualTerminal(int width = 80, int height = 25);

  // Script. Each event is stamped one second after the previous one, so two clicks are
  // a double click only when scripted as one.
  VirtualTerminal& key(Key k, Mods mods = {});
  VirtualTerminal& ctrl(char letter);
  // One key per character: a whole UTF-8 sequence is one, as a UTF-8 terminal sends it.
  VirtualTerminal& type(std::string_view bytes);
  // A bracketed paste of `text`: one event.
  VirtualTerminal& paste(std::string_view text);
  VirtualTerminal& click(int x, int y);
  VirtualTerminal& double_click(int x, int y);
  VirtualTerminal& drag(int from_x, int from_y, int to_x, int to_y);
  VirtualTerminal& wheel(int x, int y, bool up);
  VirtualTerminal& resize(int width, int height);
  // `times` presses of `k` that arrive together, as from one read (a held key, a paste of
  // keys): every one after the first is waiting while the one before is handled.
  VirtualTerminal& burst(Key k, int times);
  VirtualTerminal& push(Event e, std::uint64_t after_ms = 1000);
  // `ms` pass with no event: the next one comes that much later than it would.
  VirtualTerminal& pause(std::uint64_t ms);
  // Runs `check` when the script reaches this point (for looking at a screen mid-way): when
  // the next event is asked for, so after the waits that come before that event.
  VirtualTerminal& then(std::function<void()> check);
  std::size_t pending() const { return script_.size(); }

  // What was presented last, as the terminal shows it.
  const Grid& screen() const { return screen_; }
  std::optional<Point> cursor() const { return cursor_; }
  // The bytes of one row: a cell's byte, or the UTF-8 bytes of the character it shows.
  std::string row(int y) const;
  std::string text() const;      // all rows, each ended by '\n'
  int frames() const { return frames_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int repaints() const { return repaints_; }
  int beeps() const { return beeps_; }
  bool suspended() const { return suspended_; }

  void present(const Grid& grid, std::optional<Point> cursor) override;
  std::optional<TimedEvent> next_event() override;
  bool input_waiting() override;
  // The time of the event given last, moved on by the waits since. A wait runs out when the
  // next scripted event comes after its deadline; once the script is over, an event (the
  // end) is always ready.
  std::uint64_t now_ms() override { return now_ms_; }
  bool wait_until(std::uint64_t deadline_ms) override;
  void suspend() override;
  void resume() override;
  void repaint() override { ++repaints_; }
  void beep() override { ++beeps_; }

 private:
  using Step = std::variant<TimedEvent, std::function<void()>>;
  std::deque<Step> script_;
  std::uint64_t clock_ms_ = 0;
  std::uint64_t delivered_ms_ = 0;  // the time of the event given last
  std::uint64_t now_ms_ = 0;
  Grid screen_;
  std::optional<Point> cursor_;
  int frames_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
  int repaints_ = 0;
  int beeps_ = 0;
  bool suspended_ = false;
  int rows_;  // the terminal's own height
  std::optional<RowFold> fold_;  // while the grids shown are folded
};

}  // namespace qd::term
