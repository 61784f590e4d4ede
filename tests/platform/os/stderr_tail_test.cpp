#include "platform/os/stderr_tail.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qd::os {
namespace {

TEST(StderrTailTest, KeepsTheLastNonEmptyLinesThatFit) {
  const std::string long_line(300, 'x');
  const std::string line_195(195, 'y');
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    std::string text;
  } cases[] = {
      {"nothing", {}, ""},
      {"only blank lines", {"\n \r\n\t\n"}, ""},
      {"lines trimmed, empty ones dropped",
       {"  first \r\n\r\n", "\tFatal error in parser\n\n"},
       "first\nFatal error in parser"},
      {"a line split across chunks", {"Parse Err", "or: no such file\n"},
       "Parse Error: no such file"},
      {"carriage returns end progress lines", {"10%\r20%\rRender failed\n"},
       "10%\n20%\nRender failed"},
      {"only the lines that fit", {line_195 + "\nshort\n"}, "short"},
      {"all lines when they fit", {line_195 + "\nabcd\n"}, line_195 + "\nabcd"},
      {"the end of a last line that is too long", {"before\n" + long_line + "z\n"},
       std::string(199, 'x') + "z"},
  };
  for (const auto& row : cases) {
    StderrTail tail;
    for (const std::string& chunk : row.chunks) tail.append(chunk);
    EXPECT_EQ(tail.text(), row.text) << row.name;
  }
}

TEST(StderrTailTest, KeepsTheEndOfLongOutput) {
  StderrTail many_chunks;
  for (int i = 0; i < 10000; ++i) many_chunks.append("progress " + std::to_string(i) + "\n");
  many_chunks.append("Render failed\n");
  // 13 lines of 13 bytes and the last one fill 195 of the 200 bytes.
  std::string expected;
  for (int i = 9987; i < 10000; ++i) expected += "progress " + std::to_string(i) + "\n";
  EXPECT_EQ(many_chunks.text(), expected + "Render failed");

  StderrTail one_chunk;
  one_chunk.append(std::string(100000, 'x') + "\nRender failed\n");
  EXPECT_EQ(one_chunk.text(), "Render failed");
}

}  // namespace
}  // namespace qd::os
