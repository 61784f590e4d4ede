// How soon a run is over after its program ends: os::run_and_wait of a program that exits at
// once, with its error output copied through a pipe (as POV-Ray's is) and without (as the
// image viewer's is). The panel comes back, or the prompt after the image is shown, this long
// after the child's end.
#include <benchmark/benchmark.h>

#include "platform/os/process.hpp"

namespace {

void BM_RunOfAProgramThatExitsAtOnce(benchmark::State& state) {
  qd::os::RunRequest request;
  request.argv = {"true"};
  request.keep_stderr_tail = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(qd::os::run_and_wait(request));
}
BENCHMARK(BM_RunOfAProgramThatExitsAtOnce)->ArgName("stderr_pipe")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
