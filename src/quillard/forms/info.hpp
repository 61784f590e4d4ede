#pragma once

#include "platform/tui/command_button.hpp"
#include "platform/tui/form.hpp"

namespace qd {

// The about box: product, version and credits, centred over the panel.
class Info final : public tui::Form {
 public:
  explicit Info(tui::Application& app);

  void load() override { Info_Load(); }

  tui::CommandButton* Command1 = nullptr;

  void Info_Load();
  void Command1_Click();
};

}  // namespace qd
