#pragma once

#include <functional>
#include <string>

#include "platform/tui/control.hpp"
#include "platform/tui/release_click.hpp"

namespace qd::tui {

// A one-row button of a message or input box, drawn "< Caption >". An '&' in the caption
// marks the access key, drawn in the toolkit's access-key colour.
class DialogButton final : public Control {
 public:
  DialogButton(std::string name, Point at, std::string caption, Colour bg);

  static int width_for(std::string_view caption);
  // The upper-case access key, or 0.
  int access_key() const;

  std::function<void()> on_click;

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;

 private:
  std::string caption_;
  ReleaseClick click_;
};

}  // namespace qd::tui
