#include "platform/tui/timer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/message_box.hpp"
#include "platform/tui/multi_line_text_box.hpp"

namespace qd::tui {
namespace {

using term::Key;

// A form whose every change of its text restarts a timer 2 s ahead, as the editor's rescue
// does; the timer records the clock when it runs.
class Typing : public Form {
 public:
  explicit Typing(Application& app) : Form(app, "Typing", "TYPING", {0, 0, 40, 10}, 7, 0) {
    tabbed(add<MultiLineTextBox>("Text", Rect{0, 0, 30, 8}, "", 6, 0), 0).on_change = [this] {
      timer.start_at(this->app().now_ms() + delay_ms);
    };
  }
  std::uint64_t delay_ms = 2000;
  Timer timer{app(), [this] { runs.push_back(app().now_ms()); }};
  std::vector<std::uint64_t> runs;
};

// The timer runs once the clock reaches its time with no event before: after a pause, not
// between keys that come sooner, and not when the script ends.
TEST(Timer, RunsOncePausesReachItsTime) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Typing>();
  vt.type("abc");  // at 1, 2 and 3 s
  vt.pause(5000).type("d");  // d at 9 s
  vt.type("e");
  app.run();
  EXPECT_EQ(form.runs, (std::vector<std::uint64_t>{5000}));
}

// A due timer runs even while input waits, and inside a modal box's loop too.
TEST(Timer, RunsWhileInputWaitsAndUnderAModalBox) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Typing>();
  form.delay_ms = 0;
  vt.pause(1000);
  std::string flood(3, 'x');
  for (char& c : flood) vt.push(term::KeyEvent{Key::Char, static_cast<std::uint8_t>(c)}, 0);
  app.run();
  EXPECT_EQ(form.runs, (std::vector<std::uint64_t>{1000, 1000, 1000}));
  form.delay_ms = 2000;

  form.timer.start_at(app.now_ms() + 2000);
  vt.pause(3000).key(Key::Enter);
  message_box(app, "waiting", kOkOnly, "BOX");
  EXPECT_EQ(form.runs.size(), 4u) << "the timer did not run while the box was open";
}

// A timer that is stopped, or whose form is gone, does not run.
TEST(Timer, AStoppedOrDiscardedTimerDoesNotRun) {
  term::VirtualTerminal vt;
  Application app(vt);
  std::vector<std::uint64_t> runs;
  auto kept = std::make_unique<Timer>(app, [&] { runs.push_back(1); });
  {
    Timer gone(app, [&] { runs.push_back(2); });
    gone.start_at(10);
  }
  kept->start_at(10);
  kept->stop();
  auto& form = app.show<Typing>();
  vt.pause(5000).key(Key::Right);
  app.run();
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(form.runs.size(), 0u);
}

}  // namespace
}  // namespace qd::tui
