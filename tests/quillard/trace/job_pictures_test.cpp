#include "quillard/trace/job_pictures.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quillard/trace/row_strips.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

// The terminal as the lent terminal is: only its descriptor counts.
class LentTty final : public term::Terminal {
 public:
  explicit LentTty(int fd) : fd_(fd) {}
  void present(const term::Grid&, std::optional<term::Point>) override {}
  std::optional<term::TimedEvent> next_event() override { return std::nullopt; }
  bool input_waiting() override { return false; }
  void suspend() override {}
  void resume() override {}
  void repaint() override {}
  void beep() override {}
  int tty_fd() const override { return fd_; }

 private:
  int fd_;
};

// A job whose images move on one look at a time through `steps`; over after the last.
class SteppedJob final : public RemoteJob {
 public:
  explicit SteppedJob(std::vector<std::vector<ImageProgress>> steps) : steps_(std::move(steps)) {}
  std::string title() const override { return "Job 7"; }
  bool follow() override {
    if (at_ + 1 < steps_.size()) ++at_;
    return true;
  }
  bool over() const override { return at_ + 1 == steps_.size(); }
  std::vector<std::string> state_lines() const override {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < images().size(); ++i) lines.push_back(std::string(1, static_cast<char>('A' + i)) + ".POV  busy");
    return lines;
  }
  std::vector<ImageProgress> images() const override { return steps_[at_]; }
  std::string trouble() const override { return {}; }
  std::optional<std::string> cancel() override {
    ++cancels;
    return std::nullopt;
  }
  bool cancelled() const override { return cancels > 0; }
  void leave_running() override {}
  int cancels = 0;

 private:
  std::vector<std::vector<ImageProgress>> steps_;
  std::size_t at_ = 0;
};

class JobPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    ASSERT_TRUE(test::open_pseudo_terminal(user, tty));
    // No chafa: each picture is told by its heading alone, which is what the test reads.
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", no_programs.path().c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    if (tty >= 0) close(tty);
    if (user >= 0) close(user);
  }
  // What the follower wrote to the terminal.
  std::string written() {
    fcntl(user, F_SETFL, O_NONBLOCK);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(user, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }
  std::string strip(StripRows rows) {
    return files.write("strip-" + std::to_string(rows.first) + ".ppm",
                       ppm_bytes({80, 60, 255, std::string(80 * 60 * 3, 'x')}));
  }

  int user = -1;
  int tty = -1;
  std::string saved_path;
  test::TempDir no_programs;
  test::TempDir files;
};

// Each look draws what moved on: strips as they land (the lower one first here), a whole
// image before strips landing in the same look, and the last image once joined. Ctrl+C typed
// while the job runs cancels it once, and the status line says so.
TEST_F(JobPicturesTest, EachImageIsDrawnAsItMovesOnAndCtrlCCancels) {
  const std::string a = files.write("A.tga", "image"), b = files.write("B.tga", "image");
  const std::string lower = strip({33, 60}), upper = strip({1, 32});
  using Landed = std::vector<std::pair<std::string, StripRows>>;
  SteppedJob job({
      {{a, false, false, {}, 1}, {b, false, false, {}, 2}},
      {{a, false, false, {}, 1}, {b, false, false, Landed{{lower, {33, 60}}}, 2}},
      {{a, true, true, {}, 1}, {b, false, false, Landed{{lower, {33, 60}}, {upper, {1, 32}}}, 2}},
      {{a, true, true, {}, 1}, {b, true, true, {}, 2}},
  });
  const std::vector<TraceCommand> commands = {{"", {"povray", "+w80", "+h60"}}, {"", {"povray", "+w80", "+h60"}}};
  const std::vector<std::string> names = {"A.POV", "B.POV"};
  // Typed ahead: a terminal in keys mode keeps the byte until the follower reads it.
  termios keys{};
  ASSERT_EQ(tcgetattr(tty, &keys), 0);
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  ASSERT_EQ(tcsetattr(tty, TCSANOW, &keys), 0);
  ASSERT_EQ(write(user, "\x03", 1), 1);
  LentTty terminal(tty);
  EXPECT_EQ(follow_pictures(job, commands, names, terminal, false), KeyAnswer::Go);
  EXPECT_EQ(job.cancels, 1);

  const std::string shown = written();
  std::vector<std::string> headings;
  for (std::size_t at = shown.find("\x1b[2J"); at != std::string::npos; at = shown.find("\x1b[2J", at + 1)) {
    const std::string line = shown.substr(at + 4, shown.find('\r', at) - at - 4);
    headings.push_back(line.substr(0, line.find("  (to see")));
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Job 7", "B.POV  80 x 60  1 of 2 strips", "A.POV  80 x 60", "B.POV  80 x 60"}));
  EXPECT_NE(shown.find("Job 7 (cancelling), still running: B.POV  busy"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Job 7 is over."), std::string::npos) << shown;
}

}  // namespace
}  // namespace qd
