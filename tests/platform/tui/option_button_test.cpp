/*
 * Tests option buttons placed in a frame on a form: where they are drawn, that selecting one
 * clears the others, and how keys and clicks choose among them. The selected button stands for the
 * whole group in the tab order, so Tab enters and leaves the group through it while the arrows
 * move within it. The buttons outside the frame show where the group begins and ends for Tab.
 */
#include "platform/tui/option_button.hpp"

#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/frame.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

// A button, then a framed group of three, then another button. The form's inside starts at
// screen (1, 1); the frame's inside at (1 + 5 + 1, 1 + 2 + 1) = (7, 4).
class Group : public Form {
 public:
  explicit Group(Application& app) : Form(app, "Group", "GROUP", {0, 0, 40, 14}, 7, 0) {
    tabbed(add<CommandButton>("Before", Rect{0, 0, 8, 1}, "One", 2), 0);
    frame = &tabbed(add<Frame>("Frame1", Rect{5, 2, 16, 7}, "Where", 7, 0), 1);
    // The rectangles of the three buttons count from the frame's inside, not the form's.
    a = &tabbed(add<OptionButton>("A", *frame, Rect{1, 0, 12, 1}, "Include", 7, 0), 2);
    b = &tabbed(add<OptionButton>("B", *frame, Rect{1, 2, 12, 1}, "Image", 7, 0), 3);
    c = &tabbed(add<OptionButton>("C", *frame, Rect{1, 4, 12, 1}, "Other", 7, 0), 4);
    tabbed(add<CommandButton>("After", Rect{0, 10, 8, 1}, "Two", 2), 5);
    // Starts the group with a selected button, which the tests of values and tab order rely on.
    a->select();
  }
  Frame* frame;
  OptionButton* a;
  OptionButton* b;
  OptionButton* c;
};

struct GroupTest : ::testing::Test {
  term::VirtualTerminal vt;
  Application app{vt};
  Group& form = app.show<Group>();

  std::vector<bool> values() const { return {form.a->value(), form.b->value(), form.c->value()}; }
  std::vector<std::string> tab_order() const {
    std::vector<std::string> names;
    for (auto* control : form.tab_order()) names.push_back(control->name());
    return names;
  }
};

TEST_F(GroupTest, FrameAndButtonsDrawInsideTheBorder) {
  app.redraw();
  EXPECT_EQ(vt.row(3).substr(6, 16), "\xda Where \xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
  EXPECT_EQ(vt.row(4).substr(6, 16), "\xb3 (\x07) Include  \xb3");
  EXPECT_EQ(vt.row(6).substr(8, 9), "( ) Image");
  EXPECT_EQ(vt.row(9).substr(6, 16), "\xc0" + std::string(14, '\xc4') + "\xd9");
  // Counted from the form's inside, (5 + 1, 2 + 1), and so one less each way than the screen
  // position (7, 4).
  EXPECT_EQ(form.frame->inner_origin(), (Point{6, 3}));
}

TEST_F(GroupTest, OnlyTheSelectedButtonIsATabStop) {
  EXPECT_EQ(values(), (std::vector<bool>{true, false, false}));
  // The frame is missing from the order although it has tab index 1 of its own.
  EXPECT_EQ(tab_order(), (std::vector<std::string>{"Before", "A", "After"}));
  form.c->select();
  EXPECT_EQ(values(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(tab_order(), (std::vector<std::string>{"Before", "C", "After"}));
}

TEST_F(GroupTest, ArrowsSelectAndFocusTheNeighbourWrapping) {
  form.focus(*form.a);
  // The steps build on one another: each arrow starts from the button the step before left
  // focused. The third wraps from C to A and the fourth back from A to C.
  struct Step {
    Key key;
    const char* focused;
    std::vector<bool> values;
  } steps[] = {
      {Key::Down, "B", {false, true, false}},
      {Key::Right, "C", {false, false, true}},
      {Key::Down, "A", {true, false, false}},
      {Key::Up, "C", {false, false, true}},
      {Key::Left, "B", {false, true, false}},
  };
  for (const auto& s : steps) {
    form.handle(KeyEvent{s.key});
    EXPECT_EQ(form.focused()->name(), s.focused);
    EXPECT_EQ(values(), s.values);
  }
  // Tab leaves the group from the selected button.
  form.handle(KeyEvent{Key::Tab});
  EXPECT_EQ(form.focused()->name(), "After");
}

TEST_F(GroupTest, DisabledButtonsArePassedOver) {
  // B lies between A and C, so one Down has to go past it.
  form.b->enabled = false;
  form.focus(*form.a);
  form.handle(KeyEvent{Key::Down});
  EXPECT_EQ(form.focused()->name(), "C");
}

TEST_F(GroupTest, SpaceAndClickSelect) {
  form.focus(*form.b);
  form.handle(KeyEvent{Key::Char, ' '});
  EXPECT_EQ(values(), (std::vector<bool>{false, true, false}));
  // C stands at the frame's inner (1, 4): screen (8, 8). A click on the frame itself does nothing.
  vt.click(9, 8).click(6, 5);
  // Both clicks are delivered in one run, in order. The second lands on the frame's left border,
  // so the checks below also show that it took neither the selection nor the focus from C.
  app.run();
  EXPECT_EQ(values(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(form.focused()->name(), "C");
}

}  // namespace
}  // namespace qd::tui
