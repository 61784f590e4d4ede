#include "platform/tui/application.hpp"

#include <algorithm>

namespace qd::tui {

Application::Application(term::Terminal& terminal) : terminal_(&terminal), frame_(80, 25) {}

Application::~Application() = default;

void Application::show(Form& form) {
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  shown_.push_back(&form);
  form.focus_first();
}

void Application::hide(Form& form) {
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
}

void Application::unload(Form& form) {
  hide(form);
  if (!pending_unload(form)) unloading_.push_back(&form);
}

bool Application::pending_unload(const Form& f) const {
  return std::find(unloading_.begin(), unloading_.end(), &f) != unloading_.end();
}

bool Application::is_loaded(const Form& form) const {
  return !pending_unload(form) &&
         std::any_of(loaded_.begin(), loaded_.end(), [&](const auto& f) { return f.get() == &form; });
}

bool Application::is_shown(const Form& form) const {
  return std::find(shown_.begin(), shown_.end(), &form) != shown_.end();
}

Form* Application::active() const {
  if (!modal_.empty()) return modal_.back();
  return shown_.empty() ? nullptr : shown_.back();
}

void Application::flush_unloads() {
  // Nested loops still hold references to their boxes, so only the outermost loop flushes.
  if (!modal_.empty()) return;
  for (Form* f : unloading_) {
    loaded_.erase(std::remove_if(loaded_.begin(), loaded_.end(), [&](const auto& p) { return p.get() == f; }),
                  loaded_.end());
  }
  unloading_.clear();
}

void Application::quit(int status) { throw QuitRequest{status}; }

int Application::run() {
  try {
    flush_unloads();
    while (!loaded_.empty()) {
      redraw_unless_input_waits();
      if (!run_timers_until_an_event()) {
        flush_unloads();
        continue;
      }
      auto e = terminal_->next_event();
      if (!e) return 0;
      dispatch(*e);
      flush_unloads();
    }
    return 0;
  } catch (const QuitRequest& q) {
    return q.status;
  }
}

bool Application::run_timers_until_an_event() {
  Timer* next = nullptr;
  for (Timer* timer : timers_)
    if (timer->running_ && (next == nullptr || timer->at_ms_ < next->at_ms_)) next = timer;
  if (next == nullptr) return true;
  // A timer that is due runs even while input waits, so a flood of keys cannot hold it off.
  if (terminal_->now_ms() < next->at_ms_ && terminal_->wait_until(next->at_ms_)) return true;
  next->running_ = false;
  next->work_();
  return false;
}

void Application::run_modal(Form& box, const std::function<bool()>& done, const std::string& what) {
  modal_.push_back(&box);
  box.focus_first();
  struct Pop {
    std::vector<Form*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{modal_};
  while (!done()) {
    redraw_unless_input_waits();
    if (!run_timers_until_an_event()) continue;
    auto e = terminal_->next_event();
    if (!e) throw ScriptExhausted("the events ran out while this box was open: " + what);
    dispatch(*e);
  }
  redraw();
}

void Application::mark_clicks(term::MouseEvent& m, std::uint64_t time_ms) {
  const term::Point at{m.x, m.y};
  const bool twice = last_press_.valid && last_press_.at == at && last_press_.button == m.button &&
                     time_ms - last_press_.time_ms <= kDoubleClickMs;
  m.clicks = twice ? 2 : 1;
  // A third press starts counting again, so a triple click is a double click and a single one.
  last_press_ = {!twice, at, m.button, time_ms};
}

Form* Application::form_at(term::Point p) const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if ((*it)->rect.contains(p)) return *it;
  return nullptr;
}

void Application::dispatch(const term::TimedEvent& timed) {
  term::Event e = timed.event;
  // A signal ends the program as the signal would (128 + its number); input that ended
  // (the terminal went away) is a failure.
  if (auto* q = std::get_if<term::QuitEvent>(&e)) {
    for (const auto& form : loaded_) form->before_forced_quit(q->signal);
    quit(q->signal ? 128 + q->signal : 1);
  }
  if (std::holds_alternative<term::ResizeEvent>(e)) return;  // the screen stays 80 x 25
  // Ctrl+L repaints the screen wherever the focus is, as in the terminal programs users know.
  if (auto* k = std::get_if<term::KeyEvent>(&e); k && k->key == term::Key::CtrlChar && k->ch == 'l' && !k->mods.alt) {
    terminal_->repaint();
    return;
  }
  if (auto* m = std::get_if<term::MouseEvent>(&e)) {
    if (m->kind == term::MouseKind::Press) mark_clicks(*m, timed.time_ms);
    if (!modal_.empty()) {
      modal_.back()->handle(e);
      return;
    }
    if (m->kind == term::MouseKind::Press) {
      Form* target = form_at({m->x, m->y});
      if (!target) return;
      if (target != active()) show(*target);
      target->handle(e);
      return;
    }
    if (Form* a = active()) a->handle(e);
    return;
  }
  if (Form* a = active()) a->handle(e);
}

void Application::redraw() { compose_and_present(nullptr); }

// One frame per burst: while more input already waits, it is handled before anything is
// drawn, so 30 Tabs from one read (or a flood of mouse reports) show once, in their end
// state; a lone key is drawn at once. A flood that never pauses is still drawn now and then.
void Application::redraw_unless_input_waits() {
  constexpr int kMostEventsNotDrawn = 64;
  if (terminal_->input_waiting() && ++events_not_drawn_ < kMostEventsNotDrawn) return;
  events_not_drawn_ = 0;
  redraw();
}

void Application::redraw_with(const Form& form) { compose_and_present(is_shown(form) ? nullptr : &form); }

void Application::compose_and_present(const Form* loading) {
  frame_.fill(term::Cell{' ', 7, 0});
  std::optional<term::Point> cursor;
  std::optional<term::Point> ignored;
  const Form* top = loading != nullptr ? loading : active();
  for (Form* f : shown_) {
    Canvas screen(frame_, f == top ? cursor : ignored);
    f->draw(screen, f == top);
  }
  for (Form* f : modal_) {
    Canvas screen(frame_, f == top ? cursor : ignored);
    f->draw(screen, f == top);
  }
  if (loading != nullptr) {
    Canvas screen(frame_, cursor);
    loading->draw(screen, true);
  }
  terminal_->set_spare_row(spare_row(loading));
  terminal_->present(frame_, cursor);
}

int Application::spare_row(const Form* loading) const {
  std::vector<const Form*> stack(shown_.begin(), shown_.end());
  stack.insert(stack.end(), modal_.begin(), modal_.end());
  if (loading != nullptr) stack.push_back(loading);
  if (stack.empty()) return frame_.height() - 1;
  const auto free = [&](int row) {
    return std::all_of(stack.begin(), stack.end(), [row](const Form* f) { return f->carries_nothing_on(row); });
  };
  std::vector<const Form*> choosers{stack.front()};
  choosers.insert(choosers.end(), stack.rbegin(), stack.rend() - 1);
  for (const Form* f : choosers)
    for (int row : f->spare_rows)
      if (free(row)) return row;
  // Nothing is free (a box of the whole screen without a blank row): the lowest form's row.
  return stack.front()->spare_rows.empty() ? frame_.height() - 1 : stack.front()->spare_rows.front();
}

void Application::lend_terminal(const std::function<void()>& work) {
  terminal_->suspend();
  struct Resume {
    term::Terminal& t;
    ~Resume() { t.resume(); }
  } resume{*terminal_};
  work();
}

}  // namespace qd::tui
