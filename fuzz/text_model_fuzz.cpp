// The editor's text under random edits: the editor form opens a file of any bytes, then the
// rest of the input is a sequence of operations on its text box and its CUT, COPY, PASTE
// and CANCEL buttons, under a UTF-8 locale or the C one. After each operation the selection
// lies within the text, the caret is never inside a CR LF pair nor (under UTF-8) inside a
// character, no edit has split a UTF-8 character that was whole, the text stays within 32767
// bytes, and the rows the box draws are the text's lines, one cell per character but a tab,
// which takes the blanks up to the next multiple of 8 columns. Loading and
// saving keep the bytes of any file, a last line without a line end gaining only the file's
// own, and what SAVE FILE would write at the end saves back unchanged after a reload. Then
// the same operation bytes, read as replacements, edit the text model alone, anywhere in the
// loaded text.
//
// Input: two bytes giving the file's length (little-endian, the top bit of the second one
// chosing the UTF-8 locale, taken modulo what is left), the file, then the operations (one
// byte each, some followed by a parameter byte).
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/text/characters.hpp"
#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/canvas.hpp"
#include "platform/tui/line_editor.hpp"
#include "platform/tui/text_document.hpp"
#include "quillard/forms/filexxx.hpp"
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

// The text's lines as the box must show them: broken at each CR LF pair, lone LF and lone CR.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find_first_of("\r\n", start)) != std::string_view::npos;) {
    lines.push_back(text.substr(start, at - start));
    start = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool inside_pair(std::string_view text, std::size_t offset) {
  return offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n';
}

qd::text::Characters characters() { return qd::text::Characters::of_locale(); }

// The bytes 128-255 that are no part of a whole UTF-8 character: an edit that splits one
// leaves some behind.
std::size_t stray_bytes(std::string_view text) {
  const qd::text::Characters chars(true);
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size(); at = chars.next(text, text.size(), at))
    if (static_cast<unsigned char>(text[at]) >= 0x80 && chars.length_at(text, text.size(), at) == 1) ++n;
  return n;
}

void check_selection(const qd::tui::MultiLineTextBox& box, std::string_view text) {
  require(text.size() <= qd::tui::kMaxText, "the text passed 32767 bytes");
  const std::size_t start = box.sel_start();
  const std::size_t end = start + box.sel_length();
  require(end <= text.size(), "the selection runs past the text");
  require(box.caret() == start || box.caret() == end, "the caret is not at an end of the selection");
  require(!inside_pair(text, start) && !inside_pair(text, end), "the selection splits a CR LF pair");
  const qd::text::Characters chars = characters();
  require(chars.start_of(text, text.size(), start) == start && chars.start_of(text, text.size(), end) == end,
          "the selection splits a character");
}

// What the cell of one character shows: its byte, or the character when it is one cell wide
// and the replacement glyph when not.
bool shows(const qd::term::Cell& cell, std::string_view character) {
  if (character.size() == 1) return cell.character == 0 && cell.byte == static_cast<unsigned char>(character[0]);
  const char32_t code = qd::text::decode_utf8(character).code_point;
  return cell.character == (wcwidth(static_cast<wchar_t>(code)) == 1 ? code : U'\uFFFD');
}

// The rows the box draws are the text's lines from its first line and column shown: a
// character to a cell, and a tab as blanks up to the next multiple of 8 columns.
void check_rows(const qd::tui::MultiLineTextBox& box, std::string_view text) {
  constexpr std::size_t kTabStops = 8;
  const std::vector<std::string_view> lines = lines_of(text);
  require(box.top_line() < lines.size(), "the first line shown is past the text");
  static qd::term::Grid grid(box.rect.width, box.rect.height);
  std::optional<qd::term::Point> cursor;
  qd::tui::Canvas canvas(grid, cursor);
  box.draw(canvas, qd::tui::DrawState{});
  const qd::text::Characters chars = characters();
  const std::size_t left = box.left_column();
  const std::size_t right = left + static_cast<std::size_t>(box.rect.width - 3);
  for (int row = 0; row < box.rect.height - 3; ++row) {
    const std::size_t line = box.top_line() + static_cast<std::size_t>(row);
    const std::string_view bytes = line < lines.size() ? lines[line] : std::string_view();
    const auto cell_at = [&](std::size_t column) -> const qd::term::Cell& {
      return grid.at(1 + static_cast<int>(column - left), 1 + row);
    };
    std::size_t column = 0;
    for (std::size_t at = 0; at < bytes.size() && column < right;) {
      const std::size_t length = chars.length_at(bytes, bytes.size(), at);
      if (bytes[at] == '\t') {
        for (const std::size_t stop = (column / kTabStops + 1) * kTabStops; column < stop; ++column) {
          if (column >= left && column < right) {
            require(cell_at(column).character == 0 && cell_at(column).byte == ' ', "a tab is not shown as blanks");
          }
        }
      } else {
        if (column >= left) require(shows(cell_at(column), bytes.substr(at, length)), "a drawn row is not its line of the text");
        ++column;
      }
      at += length;
    }
    for (column = std::max(column, left); column < right; ++column) {
      require(cell_at(column).character == 0 && cell_at(column).byte == ' ', "a cell after the end of a line is not blank");
    }
  }
}

std::string save_of(const qd::LoadedText& loaded) { return qd::save_bytes(loaded.text, loaded.line_end); }

// Loading and saving unchanged gives back any file byte for byte, a last line without a line
// end gaining the file's own (CR LF when it has none), and so does a reload of what was
// saved. Returns what loading made of the bytes.
qd::LoadedText check_round_trip(std::string_view bytes) {
  qd::LoadedText loaded = qd::load_text(bytes);
  require(loaded.text.size() <= qd::kMaxLoadedText, "a loaded text passed 31998 bytes");
  if (!loaded.whole()) return loaded;
  const std::string saved = save_of(loaded);
  const bool ends_with_line_end = !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
  require(saved == (ends_with_line_end ? std::string(bytes) : std::string(bytes) + loaded.line_end),
          "an unchanged file saved back changed");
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

// The text model alone under replacements anywhere, even inside a CR LF pair or a character
// (which the box never makes): its text and its line index stay those of the same edits made
// on a string, and its caret stops are whole characters and pairs.
void check_document(std::string text, Operations& ops) {
  constexpr std::size_t kMostReplacements = 64;
  constexpr std::string_view kPieces[] = {"\r", "\n", "a", "\xC3\xB6", "\xE2\x82\xAC", "\xB6"};
  const qd::text::Characters chars = characters();
  qd::tui::TextDocument document;
  document.assign(text);
  for (std::size_t n = 0; n < kMostReplacements && !ops.done(); ++n) {
    const std::size_t offset = ops.next() % (text.size() + 1);
    const std::size_t length = std::min<std::size_t>(ops.next() % 8, text.size() - offset);
    std::string with;
    for (std::uint8_t k = ops.next() % 4; k > 0; --k) with += kPieces[ops.next() % std::size(kPieces)];
    document.replace(offset, length, with);
    text.replace(offset, length, with);
    require(document.str() == text, "the document's text differs from the same edits on a string");
    const std::vector<std::string_view> lines = lines_of(text);
    require(document.line_count() == lines.size(), "the line count is wrong");
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const auto start = static_cast<std::size_t>(lines[line].data() - text.data());
      require(document.line_start(line) == start && document.line_content_end(line) == start + lines[line].size(),
              "a line's bounds are wrong");
    }
    for (std::size_t at = 0, line = 0; at <= text.size(); ++at) {
      while (line + 1 < lines.size() && static_cast<std::size_t>(lines[line + 1].data() - text.data()) <= at) ++line;
      require(document.line_of(at) == line, "the line of an offset is wrong");
      require(document.inside_line_break(at) == inside_pair(text, at), "a CR LF pair is not where it is");
    }
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t next = document.next_stop(at);
      const std::size_t expected = inside_pair(text, at + 1) ? at + 2 : chars.next(text, text.size(), at);
      require(next == expected && document.previous_stop(next) == at, "a caret stop is not a whole character");
      at = next;
    }
  }
}

// A key that can be typed: the printable bytes as they are, control bytes moved into letters;
// under UTF-8 the bytes 128-255 give whole characters, as a UTF-8 terminal sends them
// (one cell wide, wide, combining).
KeyEvent typed(std::uint8_t b) {
  if (b < 128 || !characters().utf8()) return KeyEvent{Key::Char, static_cast<std::uint8_t>(b < 32 ? b + 64 : b == 127 ? '~' : b), {}};
  constexpr std::array<std::array<std::uint8_t, 4>, 5> kCharacters{{
      {0xC3, 0xA9, 0, 0}, {0xE2, 0x82, 0xAC, 0}, {0xF0, 0x9F, 0x98, 0x80}, {0xE4, 0xB8, 0xAD, 0}, {0xCC, 0x81, 0, 0}}};
  const auto& c = kCharacters[b % kCharacters.size()];
  return KeyEvent{Key::Char, c[0], {}, {c[1], c[2], c[3]}};
}

// Returns whether the operation was a PASTE.
bool apply(Operations& ops, qd::Filexxx& editor) {
  qd::tui::MultiLineTextBox& box = *editor.Text1;
  constexpr std::array<Key, 8> kMoves{Key::Left, Key::Right, Key::Up,  Key::Down,
                                      Key::Home, Key::End,   Key::PageUp, Key::PageDown};
  constexpr std::array<MouseKind, 5> kMice{MouseKind::Press, MouseKind::Drag, MouseKind::Release,
                                           MouseKind::WheelUp, MouseKind::WheelDown};
  switch (ops.next() % 16) {
    case 0: case 1: case 2: case 3: box.on_key(typed(ops.next())); break;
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
    case 12: case 13: editor.Command3_Click(); return true;  // PASTE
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
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::setlocale(LC_ALL, (data[1] & 0x80) != 0 ? "C.UTF-8" : "C");
  const std::size_t file_size = (data[0] | static_cast<std::size_t>(data[1] & 0x7F) << 8) % (input.size() + 1);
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
  // Under UTF-8 only a PASTE of stray bytes may add stray bytes to the text.
  std::size_t strays = stray_bytes(editor.Text1->text());
  for (std::size_t n = 0; n < kMostOperations && !ops.done(); ++n) {
    const std::size_t pasted_strays = stray_bytes(program.clipboard.text());
    const bool pasted = apply(ops, editor);
    const std::string text = editor.Text1->text();
    check_selection(*editor.Text1, text);
    if (characters().utf8()) {
      const std::size_t now = stray_bytes(text);
      require(now <= strays + (pasted ? pasted_strays : 0), "an edit split a UTF-8 character that was whole");
      strays = now;
    }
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
