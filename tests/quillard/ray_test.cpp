/*
 * Answers boxes opened by Msg_Proc with queued keys, and checks the returned button and the access
 * key colour.
 */
#include "quillard/ray.hpp"

#include <gtest/gtest.h>

#include "platform/tui/message_box.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

class MsgProcTest : public test::ProgramTest {};

TEST_F(MsgProcTest, ReturnsTheButtonAsARealAndLeavesTheAccessKeyColourBlack) {
  program.access_key_fg = 15;
  int colour_while_open = -1;
  // The keys are queued first because Msg_Proc does not return until its box is answered.
  vt.then([&] { colour_while_open = program.access_key_fg; }).key(Key::Enter);
  const float answer = Msg_Proc(program, "File already exists! Overwrite?", 257, "WARNING");
  EXPECT_EQ(answer, 2.0f) << "Cancel is the default of 257";
  EXPECT_EQ(colour_while_open, 0);
  EXPECT_EQ(program.access_key_fg, 0);

  // Tab moves from the first button to No.
  vt.key(Key::Tab).key(Key::Enter);
  EXPECT_EQ(Msg_Proc(program, "Sure?", 4, "T"), static_cast<float>(tui::kNo));
}

}  // namespace
}  // namespace qd
