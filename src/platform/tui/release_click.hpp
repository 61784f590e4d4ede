#pragma once

#include "platform/terminal/event.hpp"

namespace qd::tui {

// A button's mouse click, which acts on its release, as terminal and desktop toolkits do: a
// left press over the button arms it, and the release of that press over the button again is
// the click; dragged off before the release, it clicks nothing. So a click that hands the
// terminal to another program leaves no half of itself (the release report) behind for it.
class ReleaseClick {
 public:
  // `m` in the button's own coordinates, the button `width` x `height` cells; true when `m`
  // completes a click.
  bool completes(const term::MouseEvent& m, int width, int height);

 private:
  bool pressed_ = false;
};

}  // namespace qd::tui
