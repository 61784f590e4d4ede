#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/terminal.hpp"
#include "platform/tui/clipboard.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/timer.hpp"

namespace qd::tui {

// Thrown when a modal box waits for an answer that the virtual terminal's script never gives.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The loaded forms, the shown ones in z-order, the active form, the toolkit-wide settings,
// and the event loop.
class Application {
 public:
  explicit Application(term::Terminal& terminal);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the form of type F, loading it first (its load handler runs before it is drawn).
  template <class F>
  F& show() {
    if (F* f = find<F>()) {
      show(*f);
      return *f;
    }
    auto form = std::make_unique<F>(*this);
    F& ref = *form;
    loaded_.push_back(std::move(form));
    ref.load();
    show(ref);
    return ref;
  }
  // The loaded form of type F that is not about to be unloaded, if any.
  template <class F>
  F* find() const {
    for (const auto& f : loaded_)
      if (auto* p = dynamic_cast<F*>(f.get()); p && !pending_unload(*p)) return p;
    return nullptr;
  }

  void show(Form& form);  // visible, on top, active
  void hide(Form& form);
  // Discards the form with its controls at the end of the running handler, so a handler may
  // unload its own form and then show another.
  void unload(Form& form);
  bool is_loaded(const Form& form) const;
  bool is_shown(const Form& form) const;
  Form* active() const;
  std::size_t loaded_count() const { return loaded_.size(); }

  // Dispatches events until no form is loaded, quit() is called or the events run out;
  // returns the exit status.
  int run();
  // Ends the program at once with `status` (unwinds the running handler).
  [[noreturn]] void quit(int status);

  // Runs a nested event loop with `box` above everything, until `done()` holds.
  // `what` names the box in the error raised when the script runs out.
  void run_modal(Form& box, const std::function<bool()>& done, const std::string& what);

  // Composes the shown forms and presents them.
  void redraw();
  // The same, with `form` on top even while it is still loading and not yet shown.
  void redraw_with(const Form& form);

  // Lends the terminal to a child program while `work` runs, then takes it back and redraws.
  void lend_terminal(const std::function<void()>& work);

  term::Terminal& terminal() { return *terminal_; }
  // The terminal's clock, by which timers run.
  std::uint64_t now_ms() { return terminal_->now_ms(); }
  term::Size screen_size() const { return {80, 25}; }

  // Toolkit-wide display settings.
  Colour title_bar_bg = 1;
  Colour title_bar_fg = 15;
  Colour access_key_fg = 15;
  Clipboard clipboard;

  // Milliseconds within which a second press on the same cell makes a double click.
  static constexpr std::uint64_t kDoubleClickMs = 500;

 private:
  struct QuitRequest {
    int status;
  };
  void dispatch(const term::TimedEvent& e);
  void flush_unloads();
  bool pending_unload(const Form& f) const;
  Form* form_at(term::Point p) const;
  void mark_clicks(term::MouseEvent& m, std::uint64_t time_ms);
  void compose_and_present(const Form* loading);
  // The row a terminal of 24 rows leaves out of the frame: the first spare row of the lowest
  // shown form, else of the forms and boxes above it (the top one first), on which no form
  // carries anything.
  int spare_row(const Form* loading) const;
  void redraw_unless_input_waits();
  // Waits for the next event while a timer is running, and runs the first timer whose time
  // comes first: true when an event waits, false when a timer ran, so the loop draws what
  // it changed and asks again whether it is done.
  bool run_timers_until_an_event();

  friend class Timer;
  term::Terminal* terminal_;
  std::vector<Timer*> timers_;  // before the forms, which own timers, so it outlives them
  std::vector<std::unique_ptr<Form>> loaded_;
  std::vector<Form*> shown_;  // bottom to top; the last one is the active form
  std::vector<Form*> modal_;  // modal boxes, innermost last
  std::vector<Form*> unloading_;
  term::Grid frame_;
  int events_not_drawn_ = 0;
  struct {
    bool valid = false;
    term::Point at;
    int button = 0;
    std::uint64_t time_ms = 0;
  } last_press_;
};

}  // namespace qd::tui
