// The editor in process on the virtual terminal, under a UTF-8 locale: the time of one key
// with the frame drawn after it. Each text comes as ASCII and as its multi-byte twin, the
// same characters with every letter written in two bytes (Cyrillic), so that the two
// figures compare the cost of a character in one byte and in two.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/ray.hpp"

namespace {

using qd::term::Key;
using qd::term::KeyEvent;

// The line as it is, or with each letter a-z as the Cyrillic letter U+0430 + (letter - 'a').
std::string twin(const std::string& line, bool multi_byte) {
  if (!multi_byte) return line;
  std::string out;
  for (char c : line) {
    if (c >= 'a' && c <= 'z') {
      const int code = 0x430 + (c - 'a');
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += c;
    }
  }
  return out;
}

// Numbered scene lines up to the editor's load limit, every page different.
std::string scene_file(bool multi_byte) {
  std::string text;
  for (int i = 0;; ++i) {
    const std::string line =
        twin("sphere { <" + std::to_string(i) + ", 1, 2>, 0.5 texture { pigment { color rgb <1, 0.5, 0.25> } } }",
             multi_byte) + "\r\n";
    if (text.size() + line.size() > qd::kMaxLoadedText) return text;
    text += line;
  }
}

// One line of 2 000 characters, the caret in its middle.
std::string long_line(bool multi_byte) {
  std::string line;
  while (line.size() < 2000) line += "abcdefghij";
  return twin(line, multi_byte) + "\r\n";
}

// The editor form on the virtual terminal, with `text` loaded from a file.
class Editor {
 public:
  explicit Editor(const std::string& text) {
    std::setlocale(LC_ALL, "C.UTF-8");
    char pattern[] = "/tmp/quillard-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(dir_ + "/BENCH.POV", std::ios::binary) << text;
    program_.session.Img_Dir = dir_;
    program_.session.Cur_File = "BENCH.POV";
    form_ = &program_.show<qd::Filexxx>();
    program_.redraw();
  }
  ~Editor() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void key(const KeyEvent& k) {
    form_->handle(k);
    program_.redraw();
  }

 private:
  std::string dir_;
  qd::term::VirtualTerminal vt_;
  qd::Quillard program_{vt_, "/nonexistent"};
  qd::Filexxx* form_ = nullptr;
};

void run_keys(benchmark::State& state, Editor& editor, const std::vector<KeyEvent>& keys) {
  for (auto _ : state)
    for (const KeyEvent& k : keys) editor.key(k);
  state.counters["per_key"] = benchmark::Counter(static_cast<double>(keys.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// The keys of the pty editor benchmark: moves, typing, Backspace, page moves, End, Home.
void BM_EditorFileKeys(benchmark::State& state) {
  Editor editor(scene_file(state.range(0) != 0));
  const std::vector<KeyEvent> keys = {{Key::Right},    {Key::Right},  {Key::Down},      {Key::Down},
                                      {Key::Char, 'a'}, {Key::Char, 'b'}, {Key::Backspace}, {Key::Backspace},
                                      {Key::PageDown}, {Key::PageUp}, {Key::End},       {Key::Home}};
  run_keys(state, editor, keys);
}
BENCHMARK(BM_EditorFileKeys)->ArgName("multi_byte")->Arg(0)->Arg(1);

// On one long line, the caret in its middle: moves, typing, Backspace and a selection
// there, each cycle ending where it began.
void BM_EditorLongLineKeys(benchmark::State& state) {
  Editor editor(long_line(state.range(0) != 0));
  for (int i = 0; i < 1000; ++i) editor.key({Key::Right});
  const std::vector<KeyEvent> keys = {{Key::Right},     {Key::Left}, {Key::Char, 'a'},
                                      {Key::Backspace}, {Key::Right, 0, {true, false, false}}, {Key::Left}};
  run_keys(state, editor, keys);
}
BENCHMARK(BM_EditorLongLineKeys)->ArgName("multi_byte")->Arg(0)->Arg(1);

// POV-Ray's own tab-indented scene (QUILLARD_TAB_SCENE names another), one kind of key per
// run, the caret starting on the first tab-indented line: each cycle ends where it began.
constexpr const char* kTabScene = "/usr/share/povray-3.7/scenes/objects/fractal3.pov";

void BM_EditorTabSceneKeys(benchmark::State& state) {
  const char* path = std::getenv("QUILLARD_TAB_SCENE");
  std::ifstream in(path ? path : kTabScene, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    state.SkipWithError("no tab scene to read");
    return;
  }
  Editor editor(text);
  for (int i = 0; i < 18; ++i) editor.key({Key::Down});
  const KeyEvent shift_right{Key::Right, 0, {true, false, false}};
  const std::vector<std::vector<KeyEvent>> kinds = {
      {{Key::Right}, {Key::Right}, {Key::Left}, {Key::Left}},
      {{Key::Down}, {Key::Down}, {Key::Up}, {Key::Up}},
      {{Key::Char, 'a'}, {Key::Backspace}},
      {{Key::End}, {Key::Home}},
      {shift_right, shift_right, {Key::Left}},
      {{Key::PageDown}, {Key::PageUp}},
  };
  run_keys(state, editor, kinds.at(static_cast<std::size_t>(state.range(0))));
}
// Kinds: 0 Right/Left, 1 Down/Up, 2 typing and Backspace, 3 End/Home, 4 selection, 5 pages.
BENCHMARK(BM_EditorTabSceneKeys)->ArgName("kind")->DenseRange(0, 5);

}  // namespace
