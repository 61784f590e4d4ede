#pragma once

#include <string_view>

#include "platform/tui/combo_box.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/file_list_box.hpp"
#include "platform/tui/form.hpp"

namespace qd {

class Quillard;

// The work files form: pick up to five files of the image directory into the work list, and
// store it in the session on the way back to the panel.
class Filepath final : public tui::Form {
 public:
  explicit Filepath(tui::Application& app);

  void load() override { Filepath_Load(); }

  tui::FileListBox* File1 = nullptr;
  tui::ComboBox* File_Cmb = nullptr;
  tui::CommandButton* Can_Fil_Sel_Cmd = nullptr;
  tui::CommandButton* Ok_Fil_Sel_Cmd = nullptr;
  tui::CommandButton* Fil_Ed_Cmd = nullptr;
  tui::CommandButton* Add_Cmd = nullptr;
  tui::CommandButton* Rem_Cmd = nullptr;
  tui::CommandButton* Help_Cmd = nullptr;

  void Filepath_Load();
  void Add_Cmd_Click();
  void Rem_Cmd_Click();
  void Fil_Ed_Cmd_Click();
  void Can_Fil_Sel_Cmd_Click();
  void Ok_Fil_Sel_Cmd_Click();
  void Help_Cmd_Click();

 private:
  Quillard& program_;
};

inline constexpr int kMaxWorkFiles = 5;

// True when the name ends in "POV", ignoring the case of a-z (a name shorter than three
// characters is compared whole).
bool is_scene_file_name(std::string_view name);

// The text of the form's help box.
extern const char* const kFilepathHelpText;

}  // namespace qd
