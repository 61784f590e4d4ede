#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/control.hpp"

namespace qd::tui {

class Application;

enum class Border { Sizable, Fixed };

// A framed form: caption in the top border, controls inside the border, focus by tab index.
class Form {
 public:
  Form(Application& app, std::string name, std::string caption, Rect rect, Colour bg, Colour fg,
       Border border = Border::Sizable);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // The load handler: runs once, after construction and before the form is first drawn.
  virtual void load() {}
  // Keys the focused control did not use reach the form here, before Tab handling.
  virtual bool on_key(const term::KeyEvent&) { return false; }
  // Called on every loaded form just before the program ends on a quit signal (its number is
  // passed) or on input that ended (0): the form's last chance to keep unsaved work. The
  // terminal may be gone, so it shows nothing.
  virtual void before_forced_quit(int /*signal*/) {}

  template <class C, class... Args>
  C& add(Args&&... args) {
    auto control = std::make_unique<C>(std::forward<Args>(args)...);
    C& ref = *control;
    adopt(std::move(control));
    return ref;
  }

  Control* find(std::string_view name) const;
  // The control of that name and kind; throws std::out_of_range when there is none.
  template <class C>
  C& get(std::string_view name) const {
    if (auto* c = dynamic_cast<C*>(find(name))) return *c;
    throw std::out_of_range("no control " + std::string(name) + " on " + name_);
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  const std::string& name() const { return name_; }
  Application& app() const { return *app_; }

  std::string caption;
  Rect rect;
  Colour bg;
  Colour fg;
  Border border;
  Rect inner() const { return {rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2}; }
  // The screen rows this form may leave out where the terminal has 24 rows, best first: rows
  // on which it carries nothing (a blank row, the bottom line of the outer frame). By default
  // the last row. The row left out is one on which no form shown carries anything.
  std::vector<int> spare_rows{24};
  // Whether screen row `y` shows nothing of this form but what it may leave out: the row is
  // outside the form or one of its spare rows, and no list dropped open from it lies there.
  bool carries_nothing_on(int y) const;

  Control* focused() const { return focused_; }
  void focus(Control& c);
  // Tab / Shift+Tab: the next or previous tab stop in tab-index order, wrapping.
  void focus_next(bool backward);
  // The controls that can take the focus, in tab-index order.
  std::vector<Control*> tab_order() const;
  // Gives the focus to the first tab stop when nothing holds it.
  void focus_first();

  void draw(Canvas& screen, bool active) const;
  // Mouse events arrive in screen coordinates.
  bool handle(const term::Event& e);

 private:
  void adopt(std::unique_ptr<Control> c);
  bool handle_key(const term::KeyEvent& k);
  bool handle_mouse(const term::MouseEvent& m);
  // F1 presses the form's Help button, where it has one that can be pressed.
  bool press_help();
  Control* control_at(Point inner_point) const;
  Point screen_origin(const Control& c) const;

  Application* app_;
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
  Control* focused_ = nullptr;
  Control* mouse_owner_ = nullptr;  // the control that took the press, for drags and release
};

}  // namespace qd::tui
