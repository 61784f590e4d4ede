#pragma once

#include "platform/tui/command_button.hpp"
#include "platform/tui/dir_list_box.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/frame.hpp"
#include "platform/tui/option_button.hpp"
#include "platform/tui/text_box.hpp"

namespace qd {

class Quillard;

// The library paths form: browse the tree, route each opened directory to the include or the
// image text box, and write both to POVRAY.DEF. The boxes open with what POVRAY.DEF holds.
class Dirpath final : public tui::Form {
 public:
  explicit Dirpath(tui::Application& app);

  void load() override { Dirpath_Load(); }

  tui::DirListBox* Dir1 = nullptr;
  tui::TextBox* InDir_Sel_Txt = nullptr;
  tui::CommandButton* Ok_Dir_Sel_Cmd = nullptr;
  tui::Frame* Frame1 = nullptr;
  tui::OptionButton* InDir_Opt = nullptr;
  tui::OptionButton* ImDir_Opt = nullptr;
  tui::TextBox* ImDir_Sel_Txt = nullptr;
  tui::CommandButton* Can_Dir_Sel_Cmd = nullptr;
  tui::CommandButton* WriteDef_Cmd = nullptr;
  tui::CommandButton* Help_Cmd = nullptr;

  void Dirpath_Load();
  void Dir1_Change();
  void Ok_Dir_Sel_Cmd_Click();
  void Can_Dir_Sel_Cmd_Click();
  void WriteDef_Cmd_Click();
  void Help_Cmd_Click();

 private:
  Quillard& program_;
};

// The text of the form's help box.
extern const char* const kDirpathHelpText;

}  // namespace qd
