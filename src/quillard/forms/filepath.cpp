/*
 * Lets the user pick files from the image directory into a work list and hands that list to the
 * session. Adding and removing change only the combo box on this form. The session gets the names
 * and their count when the user returns to the control form, so what that form shows next can rely
 * on them.
 */
#include "quillard/forms/filepath.hpp"

#include "platform/text/text_rules.hpp"
#include "platform/tui/label.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"

namespace qd {

using tui::Align;
using tui::ComboBox;
using tui::ComboStyle;
using tui::CommandButton;
using tui::FileListBox;
using tui::Label;
using tui::tabbed;

const char* const kFilepathHelpText =
    "To Activate..                  Action\r\n"
    "-------------                  ------\r\n"
    "Add files to       Click on file in left\r\n"
    "Work List          list, then on 'Add'\r\n"
    "                   to add to work list.\r\n"
    "\r\n"
    "Remove files       Click on file in work\r\n"
    "from Work List     list, then on 'Remove'\r\n"
    "                   to remove from list.\r\n"
    "\r\n"
    "Edit               Ensure file to edit is\r\n"
    "                   chosen from work list,\r\n"
    "                   then click on 'Edit'\r\n"
    "Return to Control  Click on 'Return to Control'";

// Compares just the last three characters, in either letter case: "a.Pov" gives "Pov" and counts
// as a scene.
bool is_scene_file_name(std::string_view name) { return text::equals_ignoring_ascii_case(text::right(name, 3), "POV"); }

Filepath::Filepath(tui::Application& app)
    : tui::Form(app, "Filepath", "WORK FILES", {9, 2, 63, 20}, 7, 0), program_(quillard(app)) {
  // On a terminal of 24 rows this form leaves out the screen's last row, blank below it.
  spare_rows = {24};
  // Name, left/top/width/height, caption or text, colours, then the place in the tab order.
  File1 = &tabbed(add<FileListBox>("File1", tui::Rect{0, 2, 20, 16}, "*.*", 7, 0), 0);
  tabbed(add<Label>("Label1", tui::Rect{4, 1, 13, 1}, "Select File", 14, 0, Align::Centre), 1);
  tabbed(add<Label>("Label2", tui::Rect{38, 1, 18, 1}, "File(s) Selected", 11, 0, Align::Centre), 2);
  File_Cmb = &tabbed(add<ComboBox>("File_Cmb", tui::Rect{38, 3, 19, 7}, "", 7, 0, ComboStyle::Simple), 6);
  Can_Fil_Sel_Cmd = &tabbed(add<CommandButton>("Can_Fil_Sel_Cmd", tui::Rect{48, 15, 12, 3}, "Cancel", 7), 3);
  Ok_Fil_Sel_Cmd = &tabbed(add<CommandButton>("Ok_Fil_Sel_Cmd", tui::Rect{22, 15, 23, 3}, "Return to Control", 12), 4);
  Fil_Ed_Cmd = &tabbed(add<CommandButton>("Fil_Ed_Cmd", tui::Rect{23, 11, 12, 3}, "Edit", 2), 5);
  Add_Cmd = &tabbed(add<CommandButton>("Add_Cmd", tui::Rect{23, 3, 12, 3}, "Add", 4), 7);
  Rem_Cmd = &tabbed(add<CommandButton>("Rem_Cmd", tui::Rect{23, 7, 12, 3}, "Remove", 4), 8);
  Help_Cmd = &tabbed(add<CommandButton>("Help_Cmd", tui::Rect{51, 11, 8, 3}, "Help", 6), 9);

  // The handlers capture this form, so they may run only while it exists.
  Add_Cmd->on_click = [this] { Add_Cmd_Click(); };
  Rem_Cmd->on_click = [this] { Rem_Cmd_Click(); };
  Fil_Ed_Cmd->on_click = [this] { Fil_Ed_Cmd_Click(); };
  Can_Fil_Sel_Cmd->on_click = [this] { Can_Fil_Sel_Cmd_Click(); };
  Ok_Fil_Sel_Cmd->on_click = [this] { Ok_Fil_Sel_Cmd_Click(); };
  Help_Cmd->on_click = [this] { Help_Cmd_Click(); };
}

void Filepath::Filepath_Load() {
  app().title_bar_bg = 5;
  File1->set_path(program_.image_directory());
}

void Filepath::Add_Cmd_Click() {
  // Ok_Fil_Sel_Cmd_Click uses each entry's place as an index into Work_File, so this limit also
  // bounds what it writes there.
  if (File_Cmb->list_count() >= kMaxWorkFiles) {
    tui::message_box(app(), "Up to 5 Files only may be selected!", tui::kOkOnly, "WARNING");
    return;
  }
  const std::string name = File1->selected_name();
  // With no file chosen the list stays as it is. A name already in the list is not looked for, so
  // it can be added again.
  if (name.empty()) return;
  File_Cmb->add_item(name);
  // This is advice only: the name is already in the list and stays there.
  if (!is_scene_file_name(name))
    tui::message_box(app(), "This is not a .POV file.\r\nIt may be edited,but not traced.", tui::kOkOnly, "ADVICE");
}

void Filepath::Rem_Cmd_Click() {
  // A negative index means that no entry is chosen, and then nothing is removed.
  if (File_Cmb->list_index() >= 0) File_Cmb->remove_item(File_Cmb->list_index());
}

// Removes the first entry until none is left, as the others move up each time. Names stored in the
// session stay.
void Filepath::Can_Fil_Sel_Cmd_Click() {
  while (File_Cmb->list_count() > 0) File_Cmb->remove_item(0);
}

void Filepath::Ok_Fil_Sel_Cmd_Click() {
  Session& session = program_.session;
  const int count = File_Cmb->list_count();
  // Overwrites only the first `count` names. After 4 names, a new list of 2 replaces places 0 and
  // 1 and leaves 2 and 3 as they were, so Work_Count must be set with it to tell which names are
  // current.
  for (int k = 0; k < count; ++k) session.Work_File[static_cast<std::size_t>(k)] = File_Cmb->item(k);
  session.Work_Count = static_cast<std::int16_t>(count);
  // Comes after the session is filled, so Ray1 opens with the new list in place.
  app().unload(*this);
  app().show<Ray1>();
}

void Filepath::Help_Cmd_Click() { tui::message_box(app(), kFilepathHelpText, tui::kOkOnly, "WORK FILES Help"); }

}  // namespace qd
