// The image after a run, from the end of the run until the last byte of the picture has
// reached the terminal (the figure), and until the preview returns (returned_ms): a 1024 x 768 Targa rendered by POV-Ray, drawn by chafa into a pseudo-terminal of
// 80 x 25 cells (9 x 19 pixels each) in each picture a terminal may have. A thread reads the
// terminal side as fast as it comes and answers the device attributes question as xterm
// -ti vt340 does (sixel) or as a terminal without sixels does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/process.hpp"
#include "platform/terminal/terminal.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace {

constexpr const char* kScene =
    "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\n"
    "light_source { <5, 5, -5> color rgb 1 }\n"
    "sphere { <0, 0.6, 0>, 1 pigment { color rgb <1, 0.2, 0.1> } }\n"
    "plane { y, -0.4 pigment { checker color rgb <0, 0.3, 1> color rgb 1 } }\n"
    "background { color rgb <0.1, 0.8, 0.2> }\n";

// The terminal side of a pseudo-terminal, drained by a thread of its own.
class PseudoTerminal final : public qd::term::Terminal {
 public:
  explicit PseudoTerminal(bool sixel) : sixel_(sixel) {
    user_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(user_);
    unlockpt(user_);
    program_ = open(ptsname(user_), O_RDWR | O_NOCTTY);
    const winsize size{25, 80, 80 * 9, 25 * 19};
    ioctl(program_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] { drain(); });
  }
  ~PseudoTerminal() override {
    close(program_);
    reader_.join();
    close(user_);
  }
  void present(const qd::term::Grid&, std::optional<qd::term::Point>) override {}
  std::optional<qd::term::TimedEvent> next_event() override { return std::nullopt; }
  bool input_waiting() override { return false; }
  void suspend() override {}
  void resume() override {}
  void repaint() override {}
  void beep() override {}
  int tty_fd() const override { return program_; }
  long bytes() const { return bytes_; }
  // When the terminal side last read something.
  std::chrono::steady_clock::time_point last_read() const { return last_read_; }

 private:
  void drain() {
    char buffer[65536];
    std::string tail;
    for (;;) {
      const ssize_t n = read(user_, buffer, sizeof buffer);
      if (n <= 0) return;
      last_read_ = std::chrono::steady_clock::now();
      bytes_ += n;
      tail = tail.substr(tail.size() > 8 ? tail.size() - 8 : 0) + std::string(buffer, static_cast<std::size_t>(n));
      if (tail.find("\x1b[c") != std::string::npos) {
        const std::string answer = sixel_ ? "\x1b[?63;1;2;4;6c" : "\x1b[?62;22c";
        if (write(user_, answer.data(), answer.size()) < 0) return;
        tail.clear();
      }
    }
  }

  bool sixel_;
  int user_ = -1;
  int program_ = -1;
  std::atomic<long> bytes_ = 0;
  std::atomic<std::chrono::steady_clock::time_point> last_read_{};
  std::thread reader_;
};

const std::string& rendered_image() {
  static const std::string image = [] {
    char dir[] = "/tmp/quillard-preview-bench-XXXXXX";
    const std::string path = mkdtemp(dir);
    std::FILE* scene = std::fopen((path + "/scene.pov").c_str(), "w");
    std::fputs(kScene, scene);
    std::fclose(scene);
    qd::os::RunRequest request;
    request.argv = {"povray", "-i" + path + "/scene.pov", "-o" + path + "/scene.tga", "+ft", "+w1024", "+h768", "-d",
                    "-v", "-gs", "-gr", "-gw", "-gd"};
    qd::os::run_and_wait(request);
    return path + "/scene.tga";
  }();
  return image;
}

struct Mode {
  const char* term;
  const char* colorterm;
  const char* term_program;
  const char* kitty_window_id;
  bool sixel;
};

void set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

void BM_PreviewOf1024x768(benchmark::State& state, Mode mode) {
  const std::string image = rendered_image();
  set("TERM", mode.term);
  set("COLORTERM", mode.colorterm);
  set("TERM_PROGRAM", mode.term_program);
  set("KITTY_WINDOW_ID", mode.kitty_window_id);
  unsetenv("TMUX");
  unsetenv("STY");
  PseudoTerminal terminal(mode.sixel);
  // Chafa writes to the program's standard output, which is the terminal in the program.
  const int saved_stdout = dup(1);
  dup2(terminal.tty_fd(), 1);
  const std::vector<std::string> words{"povray", "-iscene.pov", "-o" + image, "-d", "+ft", "+w1024", "+h768"};
  const timespec started{};  // the image counts as new
  const long before = terminal.bytes();
  double returned = 0;
  for (auto _ : state) {
    // A TRACE finds out the terminal's picture once, at its first image: counted each time.
    const auto start = std::chrono::steady_clock::now();
    qd::TracePreview preview(terminal, false);
    preview.show("scene.pov", words, started, 1.0, true);
    const auto end = std::chrono::steady_clock::now();
    // The picture's last byte may still be on its way to the terminal side.
    while (terminal.bytes() > 0 && terminal.last_read() < start) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.SetIterationTime(std::chrono::duration<double>(terminal.last_read() - start).count());
    returned += std::chrono::duration<double, std::milli>(end - start).count();
  }
  dup2(saved_stdout, 1);
  close(saved_stdout);
  // When show() came back: the child's end is seen up to a check interval after it.
  state.counters["returned_ms"] = benchmark::Counter(returned, benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(terminal.bytes() - before), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_PreviewOf1024x768, sixel, Mode{"xterm", nullptr, nullptr, nullptr, true})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewOf1024x768, kitty, Mode{"xterm-kitty", "truecolor", nullptr, "1", false})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewOf1024x768, iterm2, Mode{"xterm-256color", "truecolor", "iTerm.app", nullptr, false})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewOf1024x768, symbols_24bit, Mode{"xterm-256color", "truecolor", nullptr, nullptr, false})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewOf1024x768, symbols_240, Mode{"xterm-256color", nullptr, nullptr, nullptr, false})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewOf1024x768, symbols_16, Mode{"xterm", nullptr, nullptr, nullptr, false})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
