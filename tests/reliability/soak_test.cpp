// A long random session: seeded key presses and clicks over every form (panel, library
// paths, work files, editor, about box, and their message and input boxes) on the virtual
// terminal. The memory in use at the start of each form visit must not grow between the
// first and the last tenth of the run.
//
// QUILLARD_SOAK_EVENTS sets the number of events (100 000 by default). That makes this the
// slowest test of the suite, about ten seconds: a leak of a few tens of bytes per visit only
// passes the bound over the thousands of visits so many events give.
//
// The random user may type any path and save the editor's text anywhere it names, so the
// session runs in a child process shut into a scratch directory (chroot) as the
// unprivileged user: nothing outside that directory can be touched (TRACE finds no povray
// there and says so). Without the right to chroot the test is skipped.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes allocated and not freed (its allocator does
// not feed mallinfo2); declared here as g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gtest/gtest.h>

#include "platform/os/child_process.hpp"
#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

using term::Key;
using term::KeyEvent;
using term::Mods;

// The bytes the program has allocated and not freed.
std::size_t bytes_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::size_t soak_events() {
  const char* set = std::getenv("QUILLARD_SOAK_EVENTS");
  return set != nullptr && std::atol(set) > 0 ? static_cast<std::size_t>(std::atol(set)) : 100000;
}

// The memory in use when a form became the active one.
struct Visit {
  std::string form;
  std::size_t bytes;
};

// A user who presses random keys and clicks random cells and controls, but never Exit, and
// who records each form visit.
class RandomUser {
 public:
  RandomUser(Quillard& program, term::VirtualTerminal& vt, std::size_t events)
      : program_(program), vt_(vt), left_(events) {
    // Room for a visit per event up front, so that the record itself does not grow the
    // memory it measures.
    visits_.reserve(events + 1);
    vt_.then([this] { step(); });
  }

  const std::vector<Visit>& visits() const { return visits_; }

 private:
  void step() {
    note_visit();
    if (left_ == 0) {
      // The events are done; close the boxes still open, so that every loop ends.
      if (box_open()) {
        vt_.key(Key::Enter);
        vt_.then([this] { step(); });
      }
      return;
    }
    const std::size_t before = vt_.pending();
    const int choice = pick(100);
    if (choice < 3) open_in_editor();
    else if (choice < 25) click_a_control();
    else if (choice < 50) click(pick(80), pick(25));
    else press_a_key();
    left_ -= std::min(left_, vt_.pending() - before);
    vt_.then([this] { step(); });
  }

  bool box_open() const {
    const tui::Form* top = program_.active();
    return top != nullptr && (top->name() == "MessageBox" || top->name() == "InputBox");
  }

  void note_visit() {
    const tui::Form* top = program_.active();
    if (top == nullptr || box_open() || top == last_form_) return;
    last_form_ = top;
    visits_.push_back({top->name(), bytes_in_use()});
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Exit would end the session.
  bool on_exit_button(int x, int y) const {
    const Ray1* panel = program_.find<Ray1>();
    if (panel == nullptr || !program_.is_shown(*panel)) return false;
    const term::Point at = panel->Ex_Cmd->origin_in_form();
    const term::Rect r{panel->rect.x + 1 + at.x, panel->rect.y + 1 + at.y, panel->Ex_Cmd->rect.width,
                       panel->Ex_Cmd->rect.height};
    return r.contains({x, y});
  }

  void click(int x, int y) {
    if (on_exit_button(x, y)) return press_a_key();
    vt_.click(x, y);
  }

  // A random cell of a random control of the active form that can take the focus: a button,
  // a list entry, a text box, a check box.
  void click_a_control() {
    const tui::Form* top = program_.active();
    if (top == nullptr) return press_a_key();
    std::vector<const tui::Control*> controls;
    for (const auto& c : top->controls())
      if (c->can_take_focus()) controls.push_back(c.get());
    if (controls.empty()) return press_a_key();
    const tui::Control* c = controls[static_cast<std::size_t>(pick(static_cast<int>(controls.size())))];
    const term::Point at = c->origin_in_form();
    click(top->rect.x + 1 + at.x + pick(c->rect.width), top->rect.y + 1 + at.y + pick(c->rect.height));
  }

  // On the work files form: a name typed into the work list's edit line, then Edit.
  void open_in_editor() {
    const tui::Form* top = program_.active();
    if (top == nullptr || top->name() != "Filepath") return press_a_key();
    static constexpr const char* kNames[] = {"CHESS.POV", "GLASS.POV", "notes.txt", "NEW.TXT"};
    vt_.click(50, 6).type(kNames[pick(4)]).click(38, 15);
  }

  void press_a_key() {
    static constexpr Key kKeys[] = {Key::Tab, Key::Tab,  Key::Enter,    Key::Esc,      Key::Up,   Key::Down,
                                    Key::Left, Key::Right, Key::Home,   Key::End,      Key::PageUp, Key::PageDown,
                                    Key::Backspace, Key::Delete, Key::F4, Key::Char, Key::Char, Key::Char};
    const Key k = kKeys[pick(static_cast<int>(std::size(kKeys)))];
    const Mods mods{pick(4) == 0, false, k == Key::Down && pick(4) == 0};
    const tui::Form* top = program_.active();
    const bool on_exit = top != nullptr && top->focused() != nullptr && top->focused()->name() == "Ex_Cmd";
    if (k == Key::Char) {
      const auto ch = static_cast<std::uint8_t>(pick(4) == 0 ? 128 + pick(128) : 32 + pick(95));
      if (on_exit && ch == ' ') return press_a_key();
      vt_.push(KeyEvent{Key::Char, ch, {}});
      return;
    }
    if (on_exit && k == Key::Enter) return press_a_key();
    vt_.key(k, mods);
  }

  Quillard& program_;
  term::VirtualTerminal& vt_;
  std::size_t left_;
  std::mt19937 random_{20240611};
  const tui::Form* last_form_ = nullptr;
  std::vector<Visit> visits_;
};

// What a scratch directory holds before the session: settings, images and a few
// directories to browse.
void furnish(const std::string& root) {
  for (const char* d : {"/img", "/img/sub", "/inc", "/tmp"}) mkdir((root + d).c_str(), 0777);
  chmod((root + "/tmp").c_str(), 01777);
  const std::pair<const char*, const char*> files[] = {
      {"/POVRAY.DEF", "+l/inc \r\n+l/img \r\n"},
      {"/QUILLARD.CFG", "4,2,3,0,1,0,0,0,0,1,9,3\r\n"},
      {"/img/CHESS.POV", "camera { location <0, 2, -3> }\r\nsphere { 0, 1 }\r\n"},
      {"/img/GLASS.POV", "#include \"colors.inc\"\r\n"},
      {"/img/notes.txt", "first line\nsecond line\n"},
      {"/inc/colors.inc", "#declare Red = rgb <1, 0, 0>;\r\n"},
  };
  for (const auto& [name, bytes] : files) std::ofstream(root + name, std::ios::binary) << bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    test::give_to_unprivileged_user(entry.path().string());
  test::give_to_unprivileged_user(root);
}

TEST(Soak, MemoryStaysSteadyOverManyFormVisits) {
  test::TempDir sandbox;
  furnish(sandbox.path());
  const std::size_t events = soak_events();

  const test::ChildRun run = test::run_in_child([&]() -> std::string {
    // A bound that grows with the run (the helper's is for short steps): 80 s for the default.
    alarm(static_cast<unsigned>(30 + events / 2000));
    if (chdir(sandbox.path().c_str()) != 0 || chroot(".") != 0 || chdir("/") != 0) return "skip";
    if (!test::drop_privileges()) return "skip";
    term::VirtualTerminal vt;
    Quillard program(vt);
    RandomUser user(program, vt, events);
    try {
      program.show<Ray1>();
      program.run();
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
    std::ostringstream out;
    for (const Visit& v : user.visits()) out << v.form << " " << v.bytes << "\n";
    return out.str();
  });
  ASSERT_TRUE(run.finished) << "the session did not end: " << run.output;
  if (run.output == "skip") GTEST_SKIP() << "no right to chroot here";

  std::vector<Visit> visits;
  std::istringstream in(run.output);
  for (Visit v; in >> v.form >> v.bytes;) visits.push_back(v);
  ASSERT_GE(visits.size(), 100u) << "too few form visits to tell";

  // The highest figure of each form in the first and in the last tenth of the visits.
  const std::size_t tenth = visits.size() / 10;
  std::map<std::string, std::pair<std::size_t, std::size_t>> peaks;
  std::map<std::string, int> counts;
  for (std::size_t i = 0; i < visits.size(); ++i) {
    ++counts[visits[i].form];
    auto& [first, last] = peaks[visits[i].form];
    if (i < tenth) first = std::max(first, visits[i].bytes);
    if (i >= visits.size() - tenth) last = std::max(last, visits[i].bytes);
  }
  // Texts the session keeps between visits (the clipboard, the editor's file, the
  // settings) may grow by a few tens of KiB; a leak of some tens of bytes per visit passes
  // this over the thousands of visits between the two tenths.
  constexpr std::size_t kBoundBytes = 64 * 1024;
  std::string figures = std::to_string(events) + " events, " + std::to_string(visits.size()) + " visits;";
  for (const auto& [form, peak] : peaks) {
    figures += " " + form + " (" + std::to_string(counts[form]) + " visits) " + std::to_string(peak.first) + " -> " +
               std::to_string(peak.second) + " bytes;";
    if (peak.first == 0 || peak.second == 0) continue;  // not visited in both tenths
    EXPECT_LE(peak.second, peak.first + kBoundBytes) << form;
  }
  RecordProperty("memory", figures);
  std::cout << "soak: " << figures << "\n";
}

}  // namespace
}  // namespace qd
