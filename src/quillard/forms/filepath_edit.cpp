/*
 * Hands the file name chosen in the combo box to the text editor through the session, then
 * replaces this form with the editor.
 */
#include "platform/text/text_rules.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/ray.hpp"

namespace qd {

void Filepath::Fil_Ed_Cmd_Click() {
  const std::string name = File_Cmb->text();
  if (name.empty()) {
    tui::message_box(app(), "Edit File not selected", tui::kOkOnly, "WARNING");
    return;
  }
  // Filexxx_Load takes its caption from Cur_File, so the name must be stored before the editor is
  // shown.
  quillard(app()).session.Cur_File = name;
  const std::string last_three = text::right(name, 3);
  if (last_three == "EXE" || last_three == "COM") {
    tui::message_box(app(), "Unable to edit - NOT Text File!", tui::kOkOnly, "ADVICE");
    return;
  }
  app().unload(*this);
  app().show<Filexxx>();
}

}  // namespace qd
