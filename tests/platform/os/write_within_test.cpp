/*
 * Checks write_within on a pipe with room, a full pipe and a regular file, by its result and by
 * the bytes or descriptor flags left behind. Pipe owns both ends for one test and can fill itself,
 * so that a write finds no room.
 */
#include "platform/os/write_within.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

// A pipe whose write end is blocking, as a shell's standard error is.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  // Fills the pipe to the last byte through an open of its own, leaving the writer's flags.
  void fill() const {
    // Opening through /proc makes a new open file description, so O_NONBLOCK stays off the one
    // writer() uses; a dup would share the flag.
    const int own = open(("/proc/self/fd/" + std::to_string(writer())).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // A non-blocking pipe write this small goes in whole or fails, so single bytes must follow to
    // take any room left.
    const std::string block(4096, 'f');
    while (write(own, block.data(), block.size()) > 0) continue;
    while (write(own, block.data(), 1) > 0) continue;
    close(own);
  }
  std::string read_some() const {
    char bytes[64];
    // Blocks on an empty pipe, since this object still holds the write end open.
    const ssize_t n = read(reader(), bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(WriteWithinTest, APipeWithRoomGetsEveryByte) {
  Pipe pipe;
  EXPECT_TRUE(write_within(pipe.writer(), "quillard: a line\n", 500));
  EXPECT_EQ(pipe.read_some(), "quillard: a line\n");
}

TEST(WriteWithinTest, AFullPipeThatNobodyReadsGivesUpAndKeepsItsFlags) {
  Pipe pipe;
  pipe.fill();
  EXPECT_FALSE(write_within(pipe.writer(), "quillard: a line\n", 200));
  EXPECT_EQ(fcntl(pipe.writer(), F_GETFL) & O_NONBLOCK, 0) << "the shared open file was made non-blocking";
}

TEST(WriteWithinTest, ARegularFileIsWrittenAsItIs) {
  test::TempDir dir;
  const int file = open(dir.file("log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  EXPECT_TRUE(write_within(file, "one\n", 100));
  EXPECT_TRUE(write_within(file, "two\n", 100));
  close(file);
  EXPECT_EQ(dir.read("log"), "one\ntwo\n");
}

}  // namespace
}  // namespace qd::os
