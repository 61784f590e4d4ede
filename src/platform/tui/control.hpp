#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/event.hpp"
#include "platform/tui/canvas.hpp"

namespace qd::tui {

class Form;
class Application;

// What a control needs to know while it draws.
struct DrawState {
  bool focused = false;
  Colour access_key_fg = 15;
};

// A control of a form: a rectangle in its container's inner coordinates, colours written
// background / text, and a place in the form's focus order.
class Control {
 public:
  Control(std::string name, Rect rect, Colour bg, Colour fg);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }

  Rect rect;
  Colour bg;
  Colour fg;
  int tab_index = 0;
  bool tab_stop = true;
  bool visible = true;
  bool enabled = true;

  // Labels and frames hold a place in the focus order but never take the focus.
  virtual bool focusable() const { return true; }
  bool can_take_focus() const { return focusable() && tab_stop && visible && enabled; }

  virtual void draw(Canvas& canvas, const DrawState& state) const = 0;
  // Key events reach the focused control first; true means the control used the event.
  virtual bool on_key(const term::KeyEvent&) { return false; }
  // Mouse events in the control's own coordinates (0,0 is its top-left cell).
  virtual bool on_mouse(const term::MouseEvent&) { return false; }
  // Pasted text reaches the focused control only; true means it took the paste. A control
  // that holds no text takes none, so a paste never acts as keys would.
  virtual bool on_paste(std::string_view) { return false; }
  virtual void on_focus_lost() {}
  // The focus came by a move through the tab order (Tab, Shift+Tab).
  virtual void on_focus_by_tab() {}
  // Runs once the control belongs to its form.
  virtual void on_added() {}

  // A list dropped open beyond the control's rectangle, in the control's coordinates.
  virtual std::optional<Rect> popup() const { return std::nullopt; }
  virtual void draw_popup(Canvas&, const DrawState&) const {}

  Form* form() const { return form_; }
  // The frame that holds this control, if any.
  Control* container() const { return container_; }
  void set_container(Control* frame) { container_ = frame; }
  // Top-left cell in the form's inner coordinates.
  Point origin_in_form() const;
  // Inner offset for the controls a container holds (inside its border).
  virtual Point inner_origin() const { return {rect.x, rect.y}; }
  // Asks the form to give this control the focus.
  void take_focus();

 private:
  friend class Form;
  std::string name_;
  Form* form_ = nullptr;
  Control* container_ = nullptr;
};

}  // namespace qd::tui

namespace qd::tui {

// Gives a freshly added control its place in the focus order: `tabbed(add<Label>(...), 3)`.
template <class C>
C& tabbed(C& control, int tab_index) {
  control.tab_index = tab_index;
  return control;
}

}  // namespace qd::tui
