// The panel on the virtual terminal: composing a full frame, and one Tab with its frame, in
// memory only. What reaches a real terminal is measured by bench/run_all.sh.
// The editor: a paste of 30 000 bytes of scene code, with the redraws it takes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"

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

void BM_EditorPaste30000Bytes(benchmark::State& state) {
  qd::term::VirtualTerminal vt;
  qd::Quillard program(vt, "/nonexistent");
  program.session.Img_Dir = "/nonexistent";
  program.session.Cur_File = "paste.pov";  // not there: an empty editor
  auto& editor = program.show<qd::Filexxx>();
  std::string text;
  while (text.size() < 30000) text += "\t\tsphere { <1, 2, 3>, 0.5 pigment { rgb <1, 0.5, 0.25> } }\n";
  text.resize(30000);
  int redraws = 0;
  for (auto _ : state) {
    state.PauseTiming();
    editor.Text1->set_text("");
    int before = 0;
    vt.then([&] { before = vt.frames(); }).paste(text).then([&] { redraws += vt.frames() - before; });
    state.ResumeTiming();
    program.run();  // the paste, then the script has run out
  }
  state.counters["bytes"] = static_cast<double>(editor.Text1->text().size());
  state.counters["redraws_per_paste"] = benchmark::Counter(redraws, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditorPaste30000Bytes);

}  // namespace
