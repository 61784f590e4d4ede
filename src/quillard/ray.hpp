#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/safe_write.hpp"
#include "platform/os/status.hpp"
#include "platform/tui/application.hpp"
#include "quillard/trace/povray_error.hpp"

namespace qd {

// What all forms share for the whole run; never written to disk as such.
struct Session {
  std::string Img_Dir;
  std::string Cur_File;
  std::array<std::string, 5> Work_File;
  std::int16_t Work_Count = 0;
  // The directories read from POVRAY.DEF before they were cut for the panel's text boxes,
  // so the work-file Browse can use the real image directory (see ray1.cpp) and the library
  // paths form opens with both.
  std::string def_include_dir;
  std::string def_image_dir;
  // From the last TRACE: where each failed run's error is, so that the editor opens that
  // file at that line.
  std::vector<ErrorLine> error_lines;
  // The line (from 1) of the last TRACE's error in the file at `path`, if there is one.
  std::optional<int> error_line_in(const std::string& path) const;
};

// The program: the toolkit's application with the session state, where the settings
// files live (the current directory; tests point it elsewhere) and the system calls that
// write files (tests make them fail).
class Quillard : public tui::Application {
 public:
  explicit Quillard(term::Terminal& terminal, std::string start_dir = ".",
                    const os::FileOps& file_ops = os::system_file_ops());

  Session session;
  std::string settings_dir;
  std::string settings_path(const std::string& name) const;
  // The start directory (settings_dir) is still there to hold files; the reason names it.
  os::Status start_directory_status() const;
  // The directory of the work files and the editor's file: Img_Dir, or the start directory
  // when Img_Dir is empty, so nothing is looked for at the root for want of a directory.
  std::string image_directory() const;
  std::string image_file_path(const std::string& name) const;
  // Where TRACE renders: here, or (--slurm) as one job on the Slurm cluster that sbatch
  // reaches, each scene cut into `strips` row strips.
  struct RenderPlace {
    bool slurm = false;
    int strips = 1;
  } render_place;
  // Lines for standard error once the terminal is given back (what a forced quit kept).
  std::vector<std::string> exit_notes;
  // What every save of a file goes through.
  const os::FileOps& file_ops() const { return file_ops_; }

 private:
  const os::FileOps& file_ops_;
  // The start directory as it was named when the program started, for messages.
  std::string start_name_;
};

Quillard& quillard(tui::Application& app);

// The overwrite question: a modal message box; returns the number of the button chosen as
// a single-precision number.
float Msg_Proc(tui::Application& app, const std::string& message, std::int16_t button_code, const std::string& title);
// Msg_Proc's answer as the number of the button chosen (tui::kOk, tui::kYes, ...).
int ask(tui::Application& app, const std::string& message, int button_code, const std::string& title);
// A "WARNING" with OK and Cancel, Cancel the default (and Esc): true when the user chose OK.
bool ask_ok_cancel(tui::Application& app, const std::string& message);

}  // namespace qd
