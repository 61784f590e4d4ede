#pragma once

#include <array>

#include "platform/tui/command_button.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/label.hpp"
#include "platform/tui/timer.hpp"
#include "quillard/trace/trace_engine.hpp"

namespace qd {

// The view of a TRACE's remote job (a Slurm job) while it runs, over the panel: a line per
// work file with its state as the job tells it, updated as it changes. Ctrl+C or "Cancel job"
// cancels the whole job; Exit asks whether to cancel it before the program ends.
class JobView final : public tui::Form {
 public:
  JobView(tui::Application& app, RemoteJob& job);

  // Follows the job until it is over, or until the user leaves it running and exits.
  JobEnd follow();

  bool on_key(const term::KeyEvent& key) override;

  std::array<tui::Label*, 5> File_Lbl{};
  tui::Label* Note_Lbl = nullptr;
  tui::CommandButton* Cancel_Cmd = nullptr;
  tui::CommandButton* Exit_Cmd = nullptr;

  void Cancel_Cmd_Click();
  void Exit_Cmd_Click();

 private:
  void show_state();
  void look();
  RemoteJob& runner_;
  bool leave_ = false;
  tui::Timer look_timer_;
};

}  // namespace qd
