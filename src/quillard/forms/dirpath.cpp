#include "quillard/forms/dirpath.hpp"

#include "platform/tui/label.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"
#include "quillard/settings/settings.hpp"

namespace qd {

using tui::Align;
using tui::CommandButton;
using tui::DirListBox;
using tui::Frame;
using tui::Label;
using tui::OptionButton;
using tui::tabbed;
using tui::TextBox;

const char* const kDirpathHelpText =
    "To Set...                      Action\r\n"
    "---------                      ------\r\n"
    "Include Direc.     Ensure Include option is\r\n"
    "                   selected, then double\r\n"
    "                   click on directory.\r\n"
    "Image Direc.       Ensure Image option is\r\n"
    "                   selected, then double\r\n"
    "                   click on directory.\r\n"
    "\r\n"
    "To Activate...                 Action\r\n"
    "--------------                 ------\r\n"
    "Write .DEF         Ensure Include/Image dirs\r\n"
    "                   are chosen, then click on\r\n"
    "                   'Write .DEF'\r\n"
    "Return to Control  Click on 'Return to Control'";

Dirpath::Dirpath(tui::Application& app)
    : tui::Form(app, "Dirpath", "LIBRARY PATHS", {9, 3, 63, 18}, 7, 0), program_(quillard(app)) {
  // On a terminal of 24 rows this form leaves out the screen's last row, blank below it.
  spare_rows = {24};
  // Name, left/top/width/height, caption or text, colours, then the place in the tab order.
  Dir1 = &tabbed(add<DirListBox>("Dir1", tui::Rect{0, 2, 22, 14}, 7, 0), 0);
  tabbed(add<Label>("Label1", tui::Rect{1, 1, 20, 1}, "Select Directories", 14, 0, Align::Centre), 1);
  tabbed(add<Label>("Label2", tui::Rect{33, 1, 22, 1}, "Directories Selected", 11, 0, Align::Centre), 2);
  InDir_Sel_Txt = &tabbed(add<TextBox>("InDir_Sel_Txt", tui::Rect{41, 3, 20, 3}, "", 7, 0), 4);
  Ok_Dir_Sel_Cmd = &tabbed(add<CommandButton>("Ok_Dir_Sel_Cmd", tui::Rect{26, 13, 21, 3}, "Return to Control", 12), 3);
  Frame1 = &tabbed(add<Frame>("Frame1", tui::Rect{25, 3, 16, 6}, "", 7, 0), 5);
  InDir_Opt = &tabbed(add<OptionButton>("InDir_Opt", *Frame1, tui::Rect{1, 0, 12, 1}, "Include", 7, 0), 6);
  ImDir_Opt = &tabbed(add<OptionButton>("ImDir_Opt", *Frame1, tui::Rect{1, 3, 12, 1}, "Image", 7, 0), 7);
  ImDir_Sel_Txt = &tabbed(add<TextBox>("ImDir_Sel_Txt", tui::Rect{41, 6, 20, 3}, "", 7, 0), 8);
  Can_Dir_Sel_Cmd = &tabbed(add<CommandButton>("Can_Dir_Sel_Cmd", tui::Rect{48, 13, 12, 3}, "Cancel", 7), 9);
  WriteDef_Cmd = &tabbed(add<CommandButton>("WriteDef_Cmd", tui::Rect{26, 9, 12, 3}, "Write .DEF", 13), 10);
  Help_Cmd = &tabbed(add<CommandButton>("Help_Cmd", tui::Rect{52, 9, 8, 3}, "Help", 6), 11);
  // Selecting Include also takes Image out of the tab order.
  InDir_Opt->select();

  Dir1->on_change = [this] { Dir1_Change(); };
  Ok_Dir_Sel_Cmd->on_click = [this] { Ok_Dir_Sel_Cmd_Click(); };
  Can_Dir_Sel_Cmd->on_click = [this] { Can_Dir_Sel_Cmd_Click(); };
  WriteDef_Cmd->on_click = [this] { WriteDef_Cmd_Click(); };
  Help_Cmd->on_click = [this] { Help_Cmd_Click(); };
}

// The boxes open with the directories of POVRAY.DEF, whole, as the panel read them at its
// load: Write .DEF then writes what the user sees, and a path the user did not touch stays.
void Dirpath::Dirpath_Load() {
  app().title_bar_bg = 5;
  InDir_Sel_Txt->set_text(program_.session.def_include_dir);
  ImDir_Sel_Txt->set_text(program_.session.def_image_dir);
}

void Dirpath::Dir1_Change() {
  if (InDir_Opt->value()) InDir_Sel_Txt->set_text(Dir1->path());
  else if (ImDir_Opt->value()) ImDir_Sel_Txt->set_text(Dir1->path());
}

void Dirpath::Ok_Dir_Sel_Cmd_Click() {
  app().unload(*this);
  app().show<Ray1>();
}

void Dirpath::Can_Dir_Sel_Cmd_Click() {
  InDir_Sel_Txt->set_text("");
  ImDir_Sel_Txt->set_text("");
}

void Dirpath::WriteDef_Cmd_Click() {
  // Each directory is one line of the file; a line end in a name would make a second line,
  // which POV-Ray would read as a setting of its own.
  if (breaks_def_line(InDir_Sel_Txt->text()) || breaks_def_line(ImDir_Sel_Txt->text())) {
    return show_warning(app(), "A directory name holds a line end!\r\nIt cannot be a line of POVRAY.DEF.\r\n"
                               "DEF File not written.");
  }
  write_after_overwrite_question(app(), program_.settings_path(std::string(kDefFileName)),
                                 format_def(InDir_Sel_Txt->text(), ImDir_Sel_Txt->text()), "DEF File written!");
}

void Dirpath::Help_Cmd_Click() { tui::message_box(app(), kDirpathHelpText, tui::kOkOnly, "LIBRARY PATHS Help"); }

}  // namespace qd
