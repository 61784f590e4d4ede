#include "quillard/trace/lent_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <cstdlib>
#include <string>
#include <thread>
#include "support/pseudo_terminal.hpp"

namespace qd {
namespace {

// A pseudo-terminal: the program's side (`terminal`) and the side the user types on (`user`).
class LentTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    ASSERT_TRUE(test::open_pseudo_terminal(user, terminal));
    ASSERT_EQ(tcgetattr(terminal, &cooked), 0);
  }
  void TearDown() override {
    close(terminal);
    if (user >= 0) close(user);
  }

  // Bounded waits for the program's side to be reading keys, and to have read all input.
  bool reading_keys() {
    for (int i = 0; i < 500; ++i) {
      termios now{};
      if (tcgetattr(terminal, &now) == 0 && (now.c_lflag & ICANON) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool input_read() {
    for (int i = 0; i < 500; ++i) {
      int waiting = 0;
      if (ioctl(terminal, FIONREAD, &waiting) == 0 && waiting == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void type(std::string_view bytes) { EXPECT_EQ(write(user, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // wait_for_key while `typing` runs on the user's side once keys are read. Should the wait
  // not end within seconds of the typing, the user's side is closed, which ends it.
  KeyAnswer answer_to(const std::function<void()>& typing, int signal_fd = -1,
                      const std::function<bool()>& quit_asked = [] { return false; }) {
    std::atomic<bool> answered = false;
    std::thread typist([&] {
      if (reading_keys()) typing();
      for (int i = 0; i < 2500 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!answered) close(std::exchange(user, -1));
    });
    const KeyAnswer answer = wait_for_key(terminal, "", signal_fd, quit_asked, 50);
    answered = true;
    typist.join();
    return answer;
  }

  bool modes_as_before() {
    termios now{};
    return tcgetattr(terminal, &now) == 0 && now.c_lflag == cooked.c_lflag && now.c_iflag == cooked.c_iflag;
  }

  int user = -1;
  int terminal = -1;
  termios cooked{};
};

TEST_F(LentTerminalTest, KeysAnswerTheWait) {
  struct Case {
    std::string_view typed;
    KeyAnswer answer;
  } cases[] = {
      {"x", KeyAnswer::Go},      {"\r", KeyAnswer::Go},     {" ", KeyAnswer::Go},
      {"\x1b[A", KeyAnswer::Go},  // an arrow key starts with ESC but is not Esc
      {"\x1bOP", KeyAnswer::Go},  {"\x1b", KeyAnswer::Stop}, {"\x03", KeyAnswer::Stop},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer_to([&] { type(c.typed); }), c.answer) << c.typed.substr(1);
    EXPECT_TRUE(modes_as_before());
  }
}

TEST_F(LentTerminalTest, WhatWasTypedBeforeAndALateDeviceAnswerAreNoKey) {
  type("typed during the render\n");
  EXPECT_EQ(answer_to([&] {
              type("\x1b[?62;4c");
              if (input_read()) type("\x1b");
            }),
            KeyAnswer::Stop);
  EXPECT_EQ(answer_to([&] { type("\x1b[?62;4cx"); }), KeyAnswer::Go);
}

TEST_F(LentTerminalTest, ASignalThatAsksTheEndQuitsTheWaitAndOthersDoNot) {
  int signals[2];
  ASSERT_EQ(pipe(signals), 0);
  std::atomic<int> asked = 0;
  const auto quit_asked = [&] {
    char byte = 0;
    EXPECT_EQ(read(signals[0], &byte, 1), 1);
    ++asked;
    return byte == 't';
  };
  const auto signals_come = [&] {
    EXPECT_EQ(write(signals[1], "w", 1), 1);  // a resize: not a quit, the wait goes on
    for (int i = 0; i < 500 && asked == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(write(signals[1], "t", 1), 1);
  };
  EXPECT_EQ(answer_to(signals_come, signals[0], quit_asked), KeyAnswer::Quit);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(modes_as_before());
  close(signals[0]);
  close(signals[1]);
}

TEST_F(LentTerminalTest, TheTerminalGoneQuitsTheWait) {
  EXPECT_EQ(answer_to([&] { close(std::exchange(user, -1)); }), KeyAnswer::Quit);
}

// A watch keeps the keys mode across its bounded waits, so that keys typed between two waits
// (while a picture is drawn) are neither echoed nor lost, and gives the modes back at its end.
TEST_F(LentTerminalTest, AWatchTellsEachKeyAndReturnsInTimeWithoutOne) {
  {
    KeyWatch keys(terminal, -1, [] { return false; }, 50);
    EXPECT_EQ(keys.wait(20), KeyWatch::Event::Nothing);
    type("\x03x\x1b[A");
    EXPECT_EQ(keys.wait(5000), KeyWatch::Event::Interrupt);
    EXPECT_EQ(keys.wait(5000), KeyWatch::Event::Key);
    EXPECT_EQ(keys.wait(5000), KeyWatch::Event::Key);  // the arrow, not Esc
    type("\x1b");
    EXPECT_EQ(keys.wait(5000), KeyWatch::Event::Escape);
    EXPECT_EQ(keys.wait(0), KeyWatch::Event::Nothing);
    int echoed = -1;
    EXPECT_EQ(ioctl(user, FIONREAD, &echoed), 0);
    EXPECT_EQ(echoed, 0) << "the keys were echoed";
  }
  EXPECT_TRUE(modes_as_before());
}

TEST_F(LentTerminalTest, AskingTheTerminalGivesItsAnswerOrNothingInTime) {
  std::thread answering([&] {
    char query[8] = {};
    if (read(user, query, 3) == 3 && std::string_view(query, 3) == "\x1b[c") type("\x1b[?63;4c");
  });
  const auto whole = [](std::string_view bytes) { return bytes.ends_with('c'); };
  EXPECT_EQ(ask_terminal(terminal, "\x1b[c", whole, 5000), "\x1b[?63;4c");
  answering.join();
  EXPECT_TRUE(modes_as_before());
  // A terminal that does not answer.
  EXPECT_EQ(ask_terminal(terminal, "\x1b[c", whole, 20), "");
  EXPECT_TRUE(modes_as_before());
}

}  // namespace
}  // namespace qd
