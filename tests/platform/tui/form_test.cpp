#include "platform/tui/form.hpp"

#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/check_box.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/label.hpp"
#include "platform/tui/message_box.hpp"
#include "platform/tui/text_box.hpp"

namespace qd::tui {
namespace {

using term::Key;

// Controls added out of tab order, with a label holding a place between them.
class Sample : public Form {
 public:
  explicit Sample(Application& app) : Form(app, "Sample", "SAMPLE", {2, 1, 40, 12}, 7, 0) {
    tabbed(add<CommandButton>("Second", Rect{1, 5, 8, 3}, "Two", 2), 2).on_click = [this] { ++presses; };
    tabbed(add<Label>("Caption", Rect{1, 0, 10, 1}, "Label", 7, 0), 0);
    tabbed(add<TextBox>("First", Rect{1, 1, 10, 3}, "abc", 7, 0), 1);
    auto& hidden = tabbed(add<CheckBox>("Hidden", Rect{12, 1, 10, 1}, "Off", 7, 0), 3);
    hidden.tab_stop = false;
    auto& third = tabbed(add<CheckBox>("Third", Rect{12, 2, 10, 1}, "On", 7, 0), 4);
    third.on_click = [this] { ++clicks; };
    loads = 0;
  }
  void load() override { ++loads; }
  int loads = 0;
  int clicks = 0;
  int presses = 0;  // of the button Second
};

TEST(Form, TabAndShiftTabFollowTabIndexAndWrap) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  EXPECT_EQ(form.focused()->name(), "First");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    form.handle(term::KeyEvent{Key::Tab});
    seen.push_back(form.focused()->name());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Second", "Third", "First"}));
  form.handle(term::KeyEvent{Key::Tab, 0, {true, false, false}});
  EXPECT_EQ(form.focused()->name(), "Third");
}

TEST(Form, ClickFocusesAndActs) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  // Third stands at inner (12, 2): screen column 2 + 1 + 12, row 1 + 1 + 2.
  vt.click(15, 4);
  app.run();
  EXPECT_EQ(form.focused()->name(), "Third");
  EXPECT_EQ(form.get<CheckBox>("Third").value, 1);
  EXPECT_EQ(form.clicks, 1);
}

// A button acts on the release of a left press over it, as terminal and desktop toolkits do.
TEST(Form, AButtonActsOnTheReleaseOfAPressOverIt) {
  using term::MouseEvent;
  using term::MouseKind;
  // The button Second covers screen columns 4 to 11 and rows 7 to 9; (20, 8) is off it.
  const MouseEvent press{MouseKind::Press, 0, 5, 8}, release{MouseKind::Release, 0, 10, 9};
  const MouseEvent press_off{MouseKind::Press, 0, 20, 8}, release_off{MouseKind::Release, 0, 20, 8};
  const MouseEvent drag_off{MouseKind::Drag, 0, 20, 8}, drag_back{MouseKind::Drag, 0, 6, 7};
  const struct {
    const char* what;
    std::vector<MouseEvent> events;
    int presses;
  } cases[] = {
      {"press and release", {press, release}, 1},
      {"a press alone", {press}, 0},
      {"dragged off before the release", {press, drag_off, release_off}, 0},
      {"dragged off and back", {press, drag_off, drag_back, release}, 1},
      {"pressed elsewhere, released over it", {press_off, release}, 0},
      {"the right button", {{MouseKind::Press, 2, 5, 8}, {MouseKind::Release, 2, 5, 8}}, 0},
      {"two clicks", {press, release, press, release}, 2},
  };
  for (const auto& c : cases) {
    term::VirtualTerminal vt;
    Application app(vt);
    auto& form = app.show<Sample>();
    for (const MouseEvent& e : c.events) vt.push(e, 10);
    app.run();
    EXPECT_EQ(form.presses, c.presses) << c.what;
  }
}

TEST(Application, LoadRunsOnceBeforeDrawingAndUnloadIsDeferred) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  EXPECT_EQ(form.loads, 1);
  EXPECT_EQ(vt.frames(), 0);
  EXPECT_EQ(&app.show<Sample>(), &form);
  EXPECT_EQ(form.loads, 1);
  app.unload(form);
  EXPECT_EQ(app.find<Sample>(), nullptr);
  EXPECT_EQ(app.loaded_count(), 1u) << "still alive until the running handler ends";
  auto& fresh = app.show<Sample>();
  EXPECT_NE(&fresh, &form);
  EXPECT_EQ(fresh.loads, 1);
}

TEST(Application, ABurstOfInputIsDrawnOnceAtItsEndAndALoneKeyAtOnce) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  std::vector<std::pair<int, std::string>> seen;  // frames so far, and the focus
  const auto look = [&] { seen.emplace_back(vt.frames(), form.focused()->name()); };
  vt.then(look).burst(Key::Tab, 31).then(look).key(Key::Tab).then(look);
  app.run();
  // 31 Tabs from First: Second, Third, First, ... ending on Second; then a lone one.
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "First"}, {2, "Second"}, {3, "Third"}}));
}

TEST(Application, AFloodThatNeverPausesIsStillDrawnNowAndThen) {
  term::VirtualTerminal vt;
  Application app(vt);
  app.show<Sample>();
  vt.burst(Key::Tab, 1000);
  app.run();
  EXPECT_GT(vt.frames(), 10);
  EXPECT_LT(vt.frames(), 100);
}

TEST(Application, RunEndsWhenNoFormIsLoaded) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  form.get<CommandButton>("Second").on_click = [&] { app.unload(form); };
  vt.key(Key::Tab).key(Key::Enter).key(Key::Tab);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.loaded_count(), 0u);
  EXPECT_EQ(vt.pending(), 1u);
}

TEST(Application, QuitEndsAtOnceWithItsStatus) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  form.get<CommandButton>("Second").on_click = [&] { app.quit(0); };
  vt.key(Key::Tab).key(Key::Enter).key(Key::Tab);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(vt.pending(), 1u);
  vt.push(term::QuitEvent{15});
  EXPECT_EQ(app.run(), 128 + 15);
}

// F1 presses a button captioned Help wherever the focus stands; a form without one, or with
// one disabled, lets the key go unused.
TEST(Form, F1PressesTheHelpButton) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  EXPECT_FALSE(form.handle(term::KeyEvent{Key::F1}));
  auto& help = form.add<CommandButton>("Help_Cmd", Rect{20, 5, 8, 3}, "Help", 2);
  int presses = 0;
  help.on_click = [&] { ++presses; };
  form.focus(form.get<TextBox>("First"));
  EXPECT_TRUE(form.handle(term::KeyEvent{Key::F1}));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(form.get<TextBox>("First").text(), "abc");
  help.enabled = false;
  EXPECT_FALSE(form.handle(term::KeyEvent{Key::F1}));
  EXPECT_EQ(presses, 1);
}

// Ctrl+L repaints the terminal from a form and from a message box, and does nothing else:
// the text box keeps its text and the focus, the box stays open for its answer.
TEST(Application, CtrlLRepaintsAndDoesNothingElse) {
  term::VirtualTerminal vt;
  Application app(vt);
  auto& form = app.show<Sample>();
  vt.ctrl('l');
  vt.then([&] { app.quit(0); });
  app.run();
  EXPECT_EQ(vt.repaints(), 1);
  EXPECT_EQ(form.focused()->name(), "First");
  EXPECT_EQ(form.get<TextBox>("First").text(), "abc");
  vt.ctrl('l').key(Key::Tab).key(Key::Enter);
  EXPECT_EQ(message_box(app, "Text", 4, "T"), kNo);
  EXPECT_EQ(vt.repaints(), 2);
}

TEST(Application, ActiveFormTitleBarUsesTheToolkitColour) {
  term::VirtualTerminal vt;
  Application app(vt);
  app.title_bar_bg = 5;
  app.show<Sample>();
  app.redraw();
  EXPECT_EQ(vt.screen().at(10, 1).bg, 5);
  EXPECT_EQ(vt.row(1).substr(2, 40).find("SAMPLE"), 17u);  // centred in the top border
}

}  // namespace
}  // namespace qd::tui
