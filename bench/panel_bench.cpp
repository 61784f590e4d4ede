// The panel on the virtual terminal: composing a full frame, and one Tab with its frame, in
// memory only. What reaches a real terminal is measured by bench/run_all.sh.
#include <benchmark/benchmark.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/ray.hpp"
#include "quillard/ray1.hpp"

namespace {

void BM_PanelFullFrame(benchmark::State& state) {
  qd::term::VirtualTerminal vt;
  qd::Quillard program(vt, "/nonexistent");
  program.show<qd::Ray1>();
  for (auto _ : state) program.redraw();
}
BENCHMARK(BM_PanelFullFrame);

void BM_PanelTabKey(benchmark::State& state) {
  qd::term::VirtualTerminal vt;
  qd::Quillard program(vt, "/nonexistent");
  auto& panel = program.show<qd::Ray1>();
  const qd::term::KeyEvent tab{qd::term::Key::Tab};
  for (auto _ : state) {
    panel.handle(tab);
    program.redraw();
  }
}
BENCHMARK(BM_PanelTabKey);

}  // namespace
