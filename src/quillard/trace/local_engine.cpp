#include <time.h>

#include <chrono>
#include <variant>

#include "quillard/trace/trace_engine.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace qd {

namespace {

class LocalEngine final : public TraceEngine {
 public:
  explicit LocalEngine(const std::string& def_path) : runner_(def_path) {}

  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const override {
    return runner_.refusal(commands);
  }

  std::variant<TraceOutcome, std::string> run(const std::vector<TraceCommand>& commands,
                                              std::span<const std::string> work_files, TraceOptions options,
                                              TracePanel& panel) override;

 private:
  TraceRunner runner_;
};

// Ctrl+C stops the whole TRACE, not only the run it reached; a signal from outside that asks
// the program to end stops it too, and the program then ends. Esc or Ctrl+C at the key wait
// after an image, or Ctrl+C while the image is drawn, stops it as well.
std::variant<TraceOutcome, std::string> LocalEngine::run(const std::vector<TraceCommand>& commands,
                                                         std::span<const std::string> work_files,
                                                         TraceOptions options, TracePanel& panel) {
  if (const auto unwritten = runner_.write_settings_file()) return *unwritten;
  // Display Trace with no window system: each run's image is shown in the terminal after it.
  std::optional<TracePreview> preview;
  if (options.preview && runner_.direct()) preview.emplace(panel.terminal(), options.wait_for_key);

  TraceOutcome outcome;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    os::RunOutcome ended;
    KeyAnswer answer = KeyAnswer::Go;
    panel.lend_terminal([&] {
      const TraceCommand& command = commands[i];
      timespec started{};
      clock_gettime(CLOCK_REALTIME, &started);
      const auto start = std::chrono::steady_clock::now();
      ended = runner_.run(command, panel.terminal());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const bool ended_well = ended.kind == os::RunOutcome::Kind::Exited && ended.code == 0;
      if (preview && ended_well && ended.passed_on == 0)
        answer = preview->show(work_files[i], command.words, started, took.count(), i + 1 == commands.size());
    });
    panel.count_done(i + 1);
    // A signal passed on, or the terminal gone with its window: the next event is the quit.
    if (ended.passed_on != 0 || answer == KeyAnswer::Quit || panel.terminal().hung_up()) {
      outcome.quit = true;
      return outcome;
    }
    const bool stopped = runner_.stopped_by_user(ended);
    outcome.runs.push_back({work_files[i], std::move(ended), stopped});
    if (stopped || answer == KeyAnswer::Stop) break;
  }
  runner_.remove_settings_file();
  for (std::size_t i = outcome.runs.size(); i < commands.size(); ++i) outcome.not_run.push_back(work_files[i]);
  return outcome;
}

}  // namespace

std::unique_ptr<TraceEngine> local_engine(const std::string& def_path) {
  return std::make_unique<LocalEngine>(def_path);
}

}  // namespace qd
