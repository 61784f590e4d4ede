#pragma once

#include <string>
#include <string_view>

#include "platform/os/status.hpp"
#include "platform/tui/application.hpp"

namespace qd {

// Writes a settings file (of the start directory) the program's way: when the file exists, asks "File already
// exists! Overwrite?" (OK / Cancel, Cancel the default) and stops unless the answer is OK;
// then replaces the file safely and shows `advice` in an "ADVICE" box. A failed write leaves
// the old file as it was and shows the system's reason in a "WARNING" box instead.
// Returns true when the file was written.
bool write_after_overwrite_question(tui::Application& app, const std::string& path, std::string_view bytes,
                                    std::string_view advice);

// Shows a one-button "WARNING" box.
void show_warning(tui::Application& app, std::string_view text);

// The text of the WARNING for a failed write.
std::string write_failure_text(const os::Status& status);

}  // namespace qd
