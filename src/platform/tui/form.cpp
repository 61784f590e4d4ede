/*
 * Owns a form's controls, draws them, and passes keys, pastes and mouse events to them. focused_
 * and mouse_owner_ are plain pointers to controls that controls_ owns. The order of controls_
 * decides what is drawn on top and what a click hits, while tab_order sorts separately by tab
 * index. Controls are placed inside the border but events and drawing use screen cells, so the
 * one-cell border is added or taken off on the way.
 */
#include "platform/tui/form.hpp"

#include <algorithm>

#include "platform/tui/application.hpp"
#include "platform/tui/command_button.hpp"

namespace qd::tui {

Form::Form(Application& app, std::string name, std::string caption_text, Rect r, Colour background,
           Colour text, Border b)
    : caption(std::move(caption_text)), rect(r), bg(background), fg(text), border(b), app_(&app),
      name_(std::move(name)) {}

Form::~Form() = default;

void Form::adopt(std::unique_ptr<Control> c) {
  // The form is set and the control stored before on_added, because that call may already need the
  // form: DirListBox reads its directory there, and a long read draws on the form.
  c->form_ = this;
  controls_.push_back(std::move(c));
  controls_.back()->on_added();
}

Control* Form::find(std::string_view name) const {
  for (const auto& c : controls_)
    if (c->name() == name) return c.get();
  return nullptr;
}

std::vector<Control*> Form::tab_order() const {
  std::vector<Control*> order;
  for (const auto& c : controls_)
    if (c->can_take_focus()) order.push_back(c.get());
  // The sort is stable, so controls with equal tab_index keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->tab_index < b->tab_index; });
  return order;
}

void Form::focus(Control& c) {
  // Returning early when c already has the focus keeps it from being told that it lost it.
  if (focused_ == &c || !c.focusable() || !c.visible || !c.enabled) return;
  if (focused_) focused_->on_focus_lost();
  focused_ = &c;
}

void Form::focus_first() {
  if (focused_) return;
  const auto order = tab_order();
  if (!order.empty()) focus(*order.front());
}

void Form::focus_next(bool backward) {
  const auto order = tab_order();
  if (order.empty()) return;
  // When nothing is focused, or the focused control is no longer a tab stop, the search fails and
  // Tab starts at the first stop, Shift+Tab at the last.
  auto it = std::find(order.begin(), order.end(), focused_);
  std::size_t index;
  if (it == order.end()) {
    index = backward ? order.size() - 1 : 0;
  } else {
    const auto here = static_cast<std::size_t>(it - order.begin());
    // Adding the size before taking one away keeps the unsigned value from wrapping: with 3 stops,
    // going back from 0 gives (0 + 3 - 1) % 3 = 2.
    index = backward ? (here + order.size() - 1) % order.size() : (here + 1) % order.size();
  }
  focus(*order[index]);
  if (focused_ == order[index]) focused_->on_focus_by_tab();
}

Point Form::screen_origin(const Control& c) const {
  const Point p = c.origin_in_form();
  return {rect.x + 1 + p.x, rect.y + 1 + p.y};
}

void Form::draw(Canvas& screen, bool active) const {
  Canvas whole = screen.sub(rect);
  whole.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  whole.frame({0, 0, rect.width, rect.height}, fg, bg);
  // Title bar: the top border row, in the toolkit's active colours when this form is active.
  const Colour title_bg = active ? app_->title_bar_bg : bg;
  const Colour title_fg = active ? app_->title_bar_fg : fg;
  if (active) whole.fill({1, 0, rect.width - 2, 1}, ' ', title_fg, title_bg);
  // Four cells are kept free for the corners and a margin: in a form 30 wide a caption of 10 cells
  // starts at cell 10, and a longer one is cut at 26.
  const std::string_view shown = first_cells(caption, rect.width - 4);
  const int at = (rect.width - text_cells(shown)) / 2;
  whole.text(at, 0, shown, title_fg, title_bg);

  Canvas inside = screen.sub(inner());
  for (const auto& c : controls_) {
    if (!c->visible) continue;
    const Point p = c->origin_in_form();
    Canvas canvas = inside.sub({p.x, p.y, c->rect.width, c->rect.height});
    c->draw(canvas, DrawState{active && c.get() == focused_, app_->access_key_fg});
  }
  // The popup is drawn after all controls, so none of them covers it.
  if (focused_ && focused_->visible) {
    if (auto area = focused_->popup()) {
      const Point p = focused_->origin_in_form();
      // A dropped list may reach beyond the form's border, so it draws on the whole screen.
      const Point s{rect.x + 1 + p.x, rect.y + 1 + p.y};
      Canvas canvas = screen.sub({s.x + area->x, s.y + area->y, area->width, area->height});
      focused_->draw_popup(canvas, DrawState{active, app_->access_key_fg});
    }
  }
}

bool Form::carries_nothing_on(int y) const {
  if (focused_ && focused_->visible) {
    if (const auto area = focused_->popup()) {
      // With rect.y 2, a control at inner row 3 and a popup offset of 1, the list starts at screen
      // row 7. This test comes first because a dropped list can cover a spare row or one outside
      // the form.
      const int top = rect.y + 1 + focused_->origin_in_form().y + area->y;
      if (y >= top && y < top + area->height) return false;
    }
  }
  if (y < rect.y || y >= rect.y + rect.height) return true;
  return std::find(spare_rows.begin(), spare_rows.end(), y) != spare_rows.end();
}

Control* Form::control_at(Point inner_point) const {
  // Later controls are drawn over earlier ones; a frame gives way to the controls it holds.
  Control* hit = nullptr;
  for (const auto& c : controls_) {
    if (!c->visible || !c->enabled) continue;
    const Point p = c->origin_in_form();
    if (Rect{p.x, p.y, c->rect.width, c->rect.height}.contains(inner_point)) {
      // A focusable control replaces an earlier hit, but one that cannot take the focus replaces
      // only another of its kind, so a frame added after its buttons does not take their clicks.
      if (!hit || c->focusable() || !hit->focusable()) hit = c.get();
    }
  }
  return hit;
}

bool Form::handle(const term::Event& e) {
  if (auto* k = std::get_if<term::KeyEvent>(&e)) return handle_key(*k);
  if (auto* m = std::get_if<term::MouseEvent>(&e)) return handle_mouse(*m);
  // A paste goes to the focused control alone: it never moves the focus or presses a button.
  if (auto* p = std::get_if<term::PasteEvent>(&e)) return focused_ && focused_->visible && focused_->on_paste(p->text);
  return false;
}

bool Form::handle_key(const term::KeyEvent& k) {
  focus_first();
  // The focused control is asked first, then the form's on_key, and only then Tab and F1, so
  // either can use those keys for itself.
  if (focused_ && focused_->on_key(k)) return true;
  if (on_key(k)) return true;
  if (k.key == term::Key::Tab) {
    focus_next(k.mods.shift);
    return true;
  }
  if (k.key == term::Key::F1 && k.mods == term::Mods{}) return press_help();
  return false;
}

bool Form::press_help() {
  for (const auto& c : controls_) {
    auto* button = dynamic_cast<CommandButton*>(c.get());
    if (button && button->caption == "Help" && button->visible && button->enabled) {
      button->click();
      return true;
    }
  }
  return false;
}

bool Form::handle_mouse(const term::MouseEvent& m) {
  // The control gets a copy of the event with coordinates counted from its own top left corner; m
  // stays in screen cells for the tests that follow.
  const auto local = [&](Control& c, Point origin) {
    term::MouseEvent l = m;
    l.x -= origin.x;
    l.y -= origin.y;
    return c.on_mouse(l);
  };
  // An open drop-down list sees the mouse first, wherever it lies.
  if (focused_ && focused_->popup()) {
    const Point o = screen_origin(*focused_);
    const Rect area = *focused_->popup();
    const bool inside_popup = Rect{o.x + area.x, o.y + area.y, area.width, area.height}.contains({m.x, m.y});
    const bool inside_control = Rect{o.x, o.y, focused_->rect.width, focused_->rect.height}.contains({m.x, m.y});
    if (inside_popup || inside_control) return local(*focused_, o);
    // A press outside both the list and its control does not end here: it goes on to the control
    // under the pointer.
    if (m.kind == term::MouseKind::Press) focused_->on_focus_lost();
  }
  if (m.kind == term::MouseKind::Drag || m.kind == term::MouseKind::Release) {
    // Drags and the release go to the control that took the press, even when the pointer has left
    // it, so its local coordinates may be negative or beyond its size.
    Control* owner = mouse_owner_;
    if (m.kind == term::MouseKind::Release) mouse_owner_ = nullptr;
    return owner ? local(*owner, screen_origin(*owner)) : false;
  }
  const Point inner_point{m.x - rect.x - 1, m.y - rect.y - 1};
  Control* c = control_at(inner_point);
  if (!c) return false;
  if (m.kind == term::MouseKind::Press) {
    mouse_owner_ = c;
    if (c->focusable()) focus(*c);
  }
  return local(*c, screen_origin(*c));
}

}  // namespace qd::tui
