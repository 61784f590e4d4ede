#pragma once

#include <string_view>

#include "support/screen_model.hpp"

struct VTerm;

namespace qd::test {

// libvterm, an emulator of the xterm family written apart from this program, replaying
// bytes: a second opinion on what a terminal shows. It wraps as xterm does (am and xenl) and
// erases in colour (bce).
class VtermScreen : public ScreenModel {
 public:
  VtermScreen(int width, int height, bool utf8);
  ~VtermScreen() override;
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes) override;
  ShownCell at(int x, int y) const override;
  int width() const override { return width_; }
  int height() const override { return height_; }

 private:
  VTerm* vterm_;
  int width_;
  int height_;
};

}  // namespace qd::test
