#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_identity.hpp"
#include "platform/os/rescue_file.hpp"
#include "platform/os/status.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/multi_line_text_box.hpp"
#include "platform/tui/timer.hpp"

namespace qd {

class Quillard;

// The load buffer, and the most the loaded text may hold: a line is kept while the write
// position (from 1) plus the line with its line end stays below the buffer's size.
inline constexpr std::int32_t kLoadBuffer = 32000;
inline constexpr std::size_t kMaxLoadedText = 31998;
// The most bytes of a file that loading reads; a longer file is always one that was cut.
inline constexpr std::size_t kLoadReadLimit = 1 << 20;

// What loading made of a file's bytes.
struct LoadedText {
  std::string text;
  // The file's own line end, that of its first line ("\r\n", "\n" or "\r"; "\r\n" for a
  // file without one): what a last line without a line end gets, and what Enter inserts.
  std::string line_end = "\r\n";
  std::size_t lines = 0;
  // Lines were dropped because the text would have passed kMaxLoadedText, or the file holds
  // more than was read.
  bool cut = false;

  bool whole() const { return !cut; }
};

// Loads a file's bytes into the editor's text, keeping them: a line ends at a CR LF pair, a
// lone LF or a lone CR, each line keeps its own line end, and only a last line without one
// gets the file's own. Every other byte stays, NUL bytes too.
// `more_in_file`: the bytes are only the start of the file.
LoadedText load_text(std::string_view bytes, bool more_in_file = false);

// The WARNING shown after loading a file that was not loaded whole; empty when it was.
std::string load_warning(const LoadedText& loaded);

// The text with `length` bytes at `start` replaced by `with` (start and length are clamped
// to the text): the arithmetic of CUT (with nothing) and PASTE.
std::string splice(std::string_view text, std::size_t start, std::size_t length, std::string_view with);

// The bytes SAVE FILE writes: the text, and `line_end` after it unless the text already ends
// with a line end (an LF or a CR), so that loading and saving an unchanged file gives back
// the same bytes.
std::string save_bytes(std::string_view text, std::string_view line_end);

// The caption a RENAME answer gives: without leading and trailing blanks, its case kept (on
// Linux another case names another file).
std::string renamed_caption(std::string_view answer);

// How soon after typing pauses the changed text is kept in the rescue file, and after how
// many changes it is kept while typing goes on.
inline constexpr std::uint64_t kRescueQuietMs = 2000;
inline constexpr int kRescueMostChanges = 300;

// The question that offers a rescued text when a file is loaded.
std::string recovery_question(const std::string& caption, const os::FoundRescue& found);

// The text editor: one file of the image directory in a multi-line text box.
class Filexxx final : public tui::Form {
 public:
  explicit Filexxx(tui::Application& app);

  void load() override { Filexxx_Load(); }

  tui::MultiLineTextBox* Text1 = nullptr;
  tui::CommandButton* Command1 = nullptr;  // CUT
  tui::CommandButton* Command2 = nullptr;  // COPY
  tui::CommandButton* Command3 = nullptr;  // PASTE
  tui::CommandButton* Command4 = nullptr;  // Return to Control
  tui::CommandButton* Command5 = nullptr;  // CANCEL
  tui::CommandButton* Command6 = nullptr;  // RENAME
  tui::CommandButton* Command7 = nullptr;  // SAVE FILE

  void Filexxx_Load();
  // For a program ended from outside (a quit signal, the terminal gone) with the text changed:
  // writes what SAVE FILE would to a new NAME.save, never over the file or any other (else
  // keeps it in the rescue file), and keeps a line that says where for standard error once
  // the terminal is given back, or that it could be kept nowhere, and where it was tried.
  void before_forced_quit(int signal) override;
  void Command1_Click();  // CUT
  void Command2_Click();  // COPY
  void Command3_Click();  // PASTE
  void Command4_Click();  // Return to Control
  void Command5_Click();  // CANCEL
  void Command6_Click();  // RENAME
  void Command7_Click();  // SAVE FILE

 private:
  // The path of the file `name`: in Img_Dir, or in the start directory when Img_Dir is
  // empty; a start directory that is gone gives its status instead.
  os::Status locate(const std::string& name, std::string& path) const;
  // What this visit knows of a file it loaded or saved: what was on disk then.
  struct KnownFile {
    std::string path;
    os::FileStamp stamp;
  };
  // The file of `path`, or else the file `id`, among those loaded or saved on this visit.
  const KnownFile* known(const std::string& path, const std::optional<os::FileId>& id) const;
  void remember(const std::string& path, const os::FileStamp& stamp);
  // Writes the text to the file the caption names, asking first where that could undo or
  // lose work; true when it was written.
  bool save();
  // Sets a new text of Text1 (after CUT or PASTE) keeping the file's line end for Enter.
  void replace_text(const std::string& text);

  // The rescue file (filexxx_rescue.cpp). A change of the text starts the timer that keeps
  // it; the timer writes the text, or removes the rescue file when the text is as saved.
  void note_change();
  void keep_rescue();
  // Before the file at `path` is read: says so when another Quillard edits it.
  void tell_of_other_editor(const std::string& path);
  // After it is read (`bytes`, what the file holds): offers each rescued text, newest first,
  // until one is taken; those equal to the file go silently.
  void offer_rescues(const std::string& bytes);
  // Says so when no rescue file of the file can be made: a crash would lose the changes.
  void tell_if_nothing_rescues();
  // After SAVE FILE wrote `bytes`: the rescue files of this visit are stale.
  void drop_rescues(const std::string& bytes);

  Quillard& program_;
  // The file that was not loaded whole: replacing it, under any name, asks first.
  std::optional<os::FileId> partly_loaded_;
  // Loading read none of the file (it could not be read), rather than only a part of it.
  bool unread_ = false;
  // The file loaded and those saved on this visit: SAVE FILE replaces them without asking
  // while they hold what it last saw, and asks before it replaces any other file.
  std::vector<KnownFile> known_files_;
  // The text as last loaded or saved: "Return to Control" asks before it drops another.
  std::string saved_text_;
  // The absolute path of the file loaded, which the rescue files are of.
  std::string rescue_of_;
  std::optional<os::RescueFile> rescue_;
  tui::Timer rescue_timer_;
  int changes_unkept_ = 0;
  // Rescue files found at load and not taken: kept until the next SAVE FILE.
  std::vector<std::string> found_rescues_;
};

}  // namespace qd
