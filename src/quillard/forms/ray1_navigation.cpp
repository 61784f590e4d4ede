#include "quillard/forms/dirpath.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/settings/settings.hpp"

namespace qd {

namespace {
// The panel shows a POVRAY.DEF directory longer than its text box cut to its last
// characters; while the text box still holds that cut form, the full directory is meant.
std::string image_directory(const std::string& typed, const std::string& read_from_def) {
  const std::string shown = shown_directory(read_from_def);
  return shown != read_from_def && typed == shown ? read_from_def : typed;
}
}  // namespace

void Ray1::B_Path_Cmd_Click() {
  app().unload(*this);
  app().show<Dirpath>();
}

void Ray1::B_Fil_Cmd_Click() {
  program_.session.Img_Dir = image_directory(Img_Txt->text(), program_.session.def_image_dir);
  app().unload(*this);
  app().show<Filepath>();
}

}  // namespace qd
