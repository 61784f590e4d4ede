/*
 * Moves the panel's choices between its controls and the two settings files. On load POVRAY.DEF
 * gives the directories and QUILLARD.CFG the options, each of them optional so that a bad value
 * leaves its control alone. Writing gathers the controls into a PanelSettings, formats it and
 * leaves the overwrite question and the write to the shared dialog helper.
 */
#include "platform/os/file_service.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"
#include "quillard/settings/settings.hpp"

namespace qd {

namespace {

// Both settings files are a line or two; a larger one is read only this far.
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

std::optional<std::string> read_settings_file(const std::string& path) {
  if (!os::is_ordinary_file(path)) return std::nullopt;
  auto read = os::read_file(path, kSettingsReadLimit);
  if (!read.status.ok()) return std::nullopt;
  // bytes is a member of a local, which a plain return would copy into the optional; std::move
  // hands the buffer over instead.
  return std::move(read.bytes);
}

}  // namespace

// Step 4 of the load: POVRAY.DEF, and only when it exists QUILLARD.CFG. A missing or
// unreadable file leaves the design-time values; so does each field that is not valid.
void Ray1::read_settings_files() {
  // Cleared before the first early return, so that a POVRAY.DEF that has gone cannot leave the
  // directories of an earlier load in the session.
  program_.session.def_include_dir.clear();
  program_.session.def_image_dir.clear();
  const auto def = read_settings_file(program_.settings_path(std::string(kDefFileName)));
  if (!def) return;
  const DefReadResult dirs = read_def(*def);
  Incl_Txt->set_text(dirs.include.shown);
  Img_Txt->set_text(dirs.image.shown);
  // The text box gets the shown form and the session the full one; B_Fil_Cmd_Click compares the
  // two to recover a directory that was cut for display.
  program_.session.def_include_dir = dirs.include.full;
  program_.session.def_image_dir = dirs.image.full;

  const auto cfg = read_settings_file(program_.settings_path(std::string(kCfgFileName)));
  if (!cfg) return;
  const CfgReadResult values = read_cfg(*cfg);
  const auto list = [](tui::ComboBox* c, const std::optional<int>& v) {
    if (v) c->set_list_index(*v);
  };
  const auto check = [](tui::CheckBox* c, const std::optional<int>& v) {
    if (v) c->value = *v;
  };
  list(Dis_Cmb, values.display);
  list(Pal_Cmb, values.palette);
  list(Res_Cmb, values.resolution);
  list(For_Cmb, values.format);
  check(Dis_Tr_Chk, values.display_trace);
  check(Verb_Chk, values.verbose);
  check(Pr_Ex_Chk, values.pause);
  check(En_Ex_Chk, values.early_exit);
  check(Con_Tr_Chk, values.continue_trace);
  check(Buf_Chk, values.save_buffer);
  if (values.quality) Qual_Scroll->set_value(*values.quality);
  if (values.antialias) Aa_Scl->set_value(*values.antialias);
}

void Ray1::Wr_Cfg_Cmd_Click() {
  PanelSettings s;
  s.display = Dis_Cmb->list_index();
  s.palette = Pal_Cmb->list_index();
  s.resolution = Res_Cmb->list_index();
  s.format = For_Cmb->list_index();
  s.display_trace = Dis_Tr_Chk->value;
  s.verbose = Verb_Chk->value;
  s.pause = Pr_Ex_Chk->value;
  s.early_exit = En_Ex_Chk->value;
  s.continue_trace = Con_Tr_Chk->value;
  s.save_buffer = Buf_Chk->value;
  // Quality and anti-aliasing are saved from the bars, not from the text boxes, so 0.3 set by the
  // bar goes in as 3.
  s.quality = Qual_Scroll->value();
  s.antialias = Aa_Scl->value();
  write_after_overwrite_question(app(), program_.settings_path(std::string(kCfgFileName)), format_cfg(s),
                                 "CONFIG File written!");
}

}  // namespace qd
