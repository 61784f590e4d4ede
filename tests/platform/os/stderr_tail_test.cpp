/*
 * Checks that a StderrTail joins appended chunks unchanged and, once they outgrow kKeptBytes,
 * gives back just the last kKeptBytes of them.
 */
#include "platform/os/stderr_tail.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qd::os {
namespace {

TEST(StderrTailTest, KeepsTheEndOfTheOutputAsItCame) {
  StderrTail few;
  few.append("Parse Err");
  few.append("or: no such file\r\n\n");
  EXPECT_EQ(few.bytes(), "Parse Error: no such file\r\n\n");

  StderrTail many_chunks;
  std::string all;
  for (int i = 0; i < 10000; ++i) {
    const std::string chunk = "Rendered " + std::to_string(i) + " pixels\r";
    many_chunks.append(chunk);
    all += chunk;
  }
  many_chunks.append("\nRender failed\n");
  all += "\nRender failed\n";
  EXPECT_EQ(many_chunks.bytes(), all.substr(all.size() - StderrTail::kKeptBytes));

  StderrTail one_chunk;
  one_chunk.append(std::string(100000, 'x') + "\nRender failed\n");
  // The closing line with its two newlines is 15 bytes, which leaves room for kKeptBytes - 15 of
  // the x's before it.
  EXPECT_EQ(one_chunk.bytes(), std::string(StderrTail::kKeptBytes - 15, 'x') + "\nRender failed\n");
}

}  // namespace
}  // namespace qd::os
