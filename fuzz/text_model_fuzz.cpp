// The editor's text under random edits: the editor form opens a file of any bytes, then the
// rest of the input is a sequence of operations on its text box and its CUT, COPY, PASTE
// and CANCEL buttons. After each operation the selection lies within the text, the caret is
// never inside a CR LF pair, the text stays within 32767 bytes, and the rows the box draws
// are the text's lines. Loading and saving keep the bytes of a file that uses one line end,
// and what SAVE FILE would write at the end saves back unchanged after a reload. Then the
// same operation bytes, read as replacements, edit the text model alone, anywhere in the
// loaded text.
//
// Input: two bytes giving the file's length (little-endian, taken modulo what is left), the
// file, then the operations (one byte each, some followed by a parameter byte).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/canvas.hpp"
#include "platform/tui/line_editor.hpp"
#include "platform/tui/text_document.hpp"
#include "quillard/filexxx.hpp"
#include "quillard/ray.hpp"

namespace {

using qd::fuzz::require;
using qd::term::Key;
using qd::term::KeyEvent;
using qd::term::Mods;
using qd::term::MouseEvent;
using qd::term::MouseKind;

constexpr std::size_t kMostOperations = 1000;
constexpr const char* kFileName = "FILE.POV";

// A directory of this run for the edited file, in memory where the machine has it.
class WorkDirectory {
 public:
  WorkDirectory() {
    path_ = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quillard-fuzz-XXXXXX" : "/tmp/quillard-fuzz-XXXXXX";
    require(mkdtemp(path_.data()) != nullptr, "no directory for the edited file");
  }
  ~WorkDirectory() {
    unlink(file().c_str());
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file() const { return path_ + "/" + kFileName; }

 private:
  std::string path_;
};

const WorkDirectory& work_directory() {
  static const WorkDirectory dir;
  return dir;
}

void put_file(std::string_view bytes) {
  const int fd = open(work_directory().file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0, "cannot write the edited file");
  require(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "short write");
  close(fd);
}

// The text's lines as the box must show them: broken at each LF, a CR right before the LF
// belonging to the break.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1) {
    std::string_view line = text.substr(start, lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool inside_pair(std::string_view text, std::size_t offset) {
  return offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n';
}

void check_selection(const qd::tui::MultiLineTextBox& box, std::string_view text) {
  require(text.size() <= qd::tui::kMaxText, "the text passed 32767 bytes");
  const std::size_t start = box.sel_start();
  const std::size_t end = start + box.sel_length();
  require(end <= text.size(), "the selection runs past the text");
  require(box.caret() == start || box.caret() == end, "the caret is not at an end of the selection");
  require(!inside_pair(text, start) && !inside_pair(text, end), "the selection splits a CR LF pair");
}

// The rows the box draws are the text's lines from its first line and column shown.
void check_rows(const qd::tui::MultiLineTextBox& box, std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  require(box.top_line() < lines.size(), "the first line shown is past the text");
  static qd::term::Grid grid(box.rect.width, box.rect.height);
  std::optional<qd::term::Point> cursor;
  qd::tui::Canvas canvas(grid, cursor);
  box.draw(canvas, qd::tui::DrawState{});
  const auto columns = static_cast<std::size_t>(box.rect.width - 3);
  for (int row = 0; row < box.rect.height - 3; ++row) {
    const std::size_t line = box.top_line() + static_cast<std::size_t>(row);
    std::string expected;
    if (line < lines.size()) expected = lines[line].substr(std::min(box.left_column(), lines[line].size()), columns);
    expected.resize(columns, ' ');
    std::string drawn(columns, ' ');
    for (std::size_t column = 0; column < columns; ++column)
      drawn[column] = static_cast<char>(grid.at(1 + static_cast<int>(column), 1 + row).byte);
    require(drawn == expected, "a drawn row is not its line of the text");
  }
}

// A file whose every line ends with the line end it starts with.
bool uses_one_line_end(std::string_view bytes) {
  const std::size_t first = bytes.find_first_of("\r\n");
  if (first != std::string_view::npos && bytes[first] == '\n') return bytes.ends_with('\n');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
  return bytes.ends_with("\r\n");
}

std::string save_of(const qd::LoadedText& loaded) { return qd::save_bytes(loaded.text, loaded.line_end); }

// Loading and saving unchanged gives back a file that uses one line end byte for byte, and
// any file after its first save and load. Returns what loading made of the bytes.
qd::LoadedText check_round_trip(std::string_view bytes) {
  qd::LoadedText loaded = qd::load_text(bytes);
  require(loaded.text.size() <= qd::kMaxLoadedText, "a loaded text passed 31998 bytes");
  if (!loaded.whole()) return loaded;
  const std::string saved = save_of(loaded);
  if (uses_one_line_end(bytes)) require(saved == bytes, "an unchanged file saved back changed");
  const qd::LoadedText again = qd::load_text(saved);
  if (again.whole()) require(save_of(again) == saved, "saving after a reload changed the file again");
  return loaded;
}

class Operations {
 public:
  explicit Operations(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::uint8_t next() { return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The text model alone under replacements anywhere, even inside a CR LF pair (which the box
// never makes): its text and its line index stay those of the same edits made on a string.
void check_document(std::string text, Operations& ops) {
  constexpr std::size_t kMostReplacements = 64;
  qd::tui::TextDocument document;
  document.assign(text);
  for (std::size_t n = 0; n < kMostReplacements && !ops.done(); ++n) {
    const std::size_t offset = ops.next() % (text.size() + 1);
    const std::size_t length = std::min<std::size_t>(ops.next() % 8, text.size() - offset);
    std::string with;
    for (std::uint8_t k = ops.next() % 4; k > 0; --k) with += "\r\nab"[ops.next() % 4];
    document.replace(offset, length, with);
    text.replace(offset, length, with);
    require(document.str() == text, "the document's text differs from the same edits on a string");
    std::size_t line = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      require(document.line_of(at) == line, "the line of an offset is wrong");
      require(document.inside_line_break(at) == inside_pair(text, at), "a CR LF pair is not where it is");
      if (at < text.size() && text[at] == '\n') {
        const std::size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
        require(document.line_start(line) == start && document.line_content_end(line) == end,
                "a line's bounds are wrong");
        start = at + 1;
        ++line;
      }
    }
    require(document.line_count() == line + 1, "the line count is wrong");
    require(document.line_start(line) == start && document.line_content_end(line) == text.size(),
            "the last line is wrong");
  }
}

// A byte that can be typed: the printable ones as they are, control bytes moved into letters.
std::uint8_t typed(std::uint8_t b) { return b < 32 ? b + 64 : b == 127 ? '~' : b; }

void apply(Operations& ops, qd::Filexxx& editor) {
  qd::tui::MultiLineTextBox& box = *editor.Text1;
  constexpr std::array<Key, 8> kMoves{Key::Left, Key::Right, Key::Up,  Key::Down,
                                      Key::Home, Key::End,   Key::PageUp, Key::PageDown};
  constexpr std::array<MouseKind, 5> kMice{MouseKind::Press, MouseKind::Drag, MouseKind::Release,
                                           MouseKind::WheelUp, MouseKind::WheelDown};
  switch (ops.next() % 16) {
    case 0: case 1: case 2: case 3: box.on_key(KeyEvent{Key::Char, typed(ops.next()), {}}); break;
    case 4: box.on_key(KeyEvent{Key::Enter, 0, {}}); break;
    case 5: box.on_key(KeyEvent{Key::Backspace, 0, {}}); break;
    case 6: box.on_key(KeyEvent{Key::Delete, 0, {}}); break;
    case 7: case 8: {
      const std::uint8_t m = ops.next();
      box.on_key(KeyEvent{kMoves[m & 7], 0, Mods{(m & 8) != 0, (m & 16) != 0, false}});
      break;
    }
    case 9: {
      const MouseKind kind = kMice[ops.next() % kMice.size()];
      const int x = ops.next() % box.rect.width;
      const int y = ops.next() % box.rect.height;
      box.on_mouse(MouseEvent{kind, 0, x, y, Mods{}, 1});
      break;
    }
    case 10: editor.Command1_Click(); break;  // CUT
    case 11: editor.Command2_Click(); break;  // COPY
    case 12: case 13: editor.Command3_Click(); break;  // PASTE
    case 14: {
      const std::size_t offset = ops.next() | static_cast<std::size_t>(ops.next()) << 8;
      box.set_sel_start(offset);
      break;
    }
    default:
      // CANCEL now and then, Enter otherwise.
      if (ops.next() == 0) editor.Command5_Click();
      else box.on_key(KeyEvent{Key::Enter, 0, {}});
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t file_size = (data[0] | static_cast<std::size_t>(data[1]) << 8) % (input.size() + 1);
  const std::string_view file = input.substr(0, file_size);
  const qd::LoadedText loaded = check_round_trip(file);
  put_file(file);

  qd::term::VirtualTerminal vt;
  qd::Quillard program(vt, work_directory().path());
  program.session.Img_Dir = work_directory().path();
  program.session.Cur_File = kFileName;
  vt.key(Key::Enter);  // answers the WARNING about a file not loaded whole
  qd::Filexxx& editor = program.show<qd::Filexxx>();
  require(editor.Text1->text() == loaded.text, "the editor does not hold the loaded text");

  // Drawing is the costly check, so the rows are compared after every few operations.
  constexpr std::size_t kRowsEvery = 16;
  Operations ops(input.substr(file_size));
  for (std::size_t n = 0; n < kMostOperations && !ops.done(); ++n) {
    apply(ops, editor);
    const std::string text = editor.Text1->text();
    check_selection(*editor.Text1, text);
    if (n % kRowsEvery == 0 || ops.done()) check_rows(*editor.Text1, text);
  }
  check_rows(*editor.Text1, editor.Text1->text());
  // What SAVE FILE would write now.
  check_round_trip(qd::save_bytes(editor.Text1->text(), editor.Text1->line_end()));
  // The same operation bytes, read as replacements on the text model alone.
  Operations replacements(input.substr(file_size));
  check_document(loaded.text, replacements);
  return 0;
}
