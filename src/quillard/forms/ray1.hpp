/*
 * Declares the control panel: its controls as public pointers, the handlers for their events, and
 * a reference to the program, whose session keeps what must outlast the form. The handlers are
 * defined in several source files, split into navigation, settings, tracing and the panel itself,
 * and they share the same controls and session.
 */
#pragma once

#include "platform/tui/check_box.hpp"
#include "platform/tui/combo_box.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/label.hpp"
#include "platform/tui/scroll_bar.hpp"
#include "platform/tui/text_box.hpp"

namespace qd {

// A forward declaration is enough here, since the class just holds a reference; the source files
// that use program_ include ray.hpp.
class Quillard;

// The control panel: the main form, from which every other form is reached.
class Ray1 final : public tui::Form {
 public:
  explicit Ray1(tui::Application& app);

  void load() override { Ray1_Load(); }

  // These pointers are null until the constructor sets them to the controls that add() makes for
  // the form; the class does not delete them itself.
  tui::TextBox* Incl_Txt = nullptr;
  tui::TextBox* Img_Txt = nullptr;
  tui::TextBox* File_Txt = nullptr;
  tui::CommandButton* B_Fil_Cmd = nullptr;
  tui::CommandButton* B_Path_Cmd = nullptr;
  tui::CommandButton* Ex_Cmd = nullptr;
  tui::ComboBox* Dis_Cmb = nullptr;
  tui::ComboBox* Pal_Cmb = nullptr;
  tui::ComboBox* Res_Cmb = nullptr;
  tui::ComboBox* For_Cmb = nullptr;
  tui::CheckBox* Dis_Tr_Chk = nullptr;
  tui::CheckBox* Verb_Chk = nullptr;
  tui::CheckBox* Pr_Ex_Chk = nullptr;
  tui::CheckBox* En_Ex_Chk = nullptr;
  tui::CheckBox* Con_Tr_Chk = nullptr;
  tui::CheckBox* Buf_Chk = nullptr;
  tui::HScrollBar* Qual_Scroll = nullptr;
  tui::HScrollBar* Aa_Scl = nullptr;
  tui::TextBox* Qual_Txt = nullptr;
  tui::TextBox* Aa_Txt = nullptr;
  tui::CommandButton* Tr_Cmd = nullptr;
  tui::CommandButton* Wr_Cfg_Cmd = nullptr;
  tui::Label* Tr_Cmplt_Lbl = nullptr;
  tui::CheckBox* Start_End_Chk = nullptr;
  tui::TextBox* End_Line_Txt = nullptr;
  tui::TextBox* St_Line_Txt = nullptr;
  tui::CommandButton* Help_Cmd = nullptr;
  tui::CommandButton* About_Cmd = nullptr;

  void Ray1_Load();
  void Ex_Cmd_Click();
  void B_Path_Cmd_Click();
  void B_Fil_Cmd_Click();
  void Qual_Scroll_Change();
  void Aa_Scl_Change();
  void Wr_Cfg_Cmd_Click();
  void Tr_Cmd_Click();
  void About_Cmd_Click();
  void Help_Cmd_Click();

 private:
  void read_settings_files();
  Quillard& program_;
};

// The text of the panel's help box.
extern const char* const kRay1HelpText;

}  // namespace qd
