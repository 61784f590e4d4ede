// The join of a scene's row strips after their tasks end: four 1920 x 1080 PPM strips as
// POV-Ray writes them (whole size, the rows outside each strip blank) read and joined one at a
// time, as the Slurm runner does, and written in each lossless format, in memory. The picture
// is a POV-Ray render of a small scene, at 8 and at 16 bits a colour, so PNG compresses what
// it would compress after a real job.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "platform/os/process.hpp"
#include "quillard/trace/image_writer.hpp"
#include "quillard/trace/row_strips.hpp"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStrips = 4;

constexpr const char* kScene =
    "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\n"
    "light_source { <5, 5, -5> color rgb 1 }\n"
    "sphere { <0, 0.6, 0>, 1 pigment { color rgb <1, 0.2, 0.1> } finish { specular 0.5 } }\n"
    "plane { y, -0.4 pigment { checker color rgb <0, 0.3, 1> color rgb 1 } }\n"
    "background { color rgb <0.1, 0.8, 0.2> }\n";

// The scene rendered whole by POV-Ray at `bits` a colour, as a PPM's bytes.
std::string rendered_ppm(int bits) {
  char dir[] = "/tmp/quillard-strip-bench.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  const std::string path = dir;
  std::ofstream(path + "/scene.pov") << kScene;
  const std::string image = path + "/scene.ppm";
  qd::os::RunRequest request;
  request.argv = {"povray", "-i" + path + "/scene.pov", "-o" + image, "+fp" + std::to_string(bits),
                  "+w" + std::to_string(kWidth), "+h" + std::to_string(kHeight), "+a0.3", "-d", "-v",
                  "-gs", "-gr", "-gw", "-gd"};
  qd::os::run_and_wait(request);
  std::ifstream in(image, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(image.c_str());
  std::remove((path + "/scene.pov").c_str());
  rmdir(dir);
  if (bytes.empty()) std::abort();
  return bytes;
}

// The files of the strips as POV-Ray writes a partial render of each.
struct Strips {
  std::vector<qd::StripRows> plan;
  std::vector<std::string> files;
};

Strips strips_of(int bits) {
  const auto whole = qd::read_ppm(rendered_ppm(bits));
  if (!std::holds_alternative<qd::PpmImage>(whole)) std::abort();
  const qd::PpmImage& image = std::get<qd::PpmImage>(whole);
  Strips strips{qd::plan_strips(kHeight, kStrips), {}};
  for (const qd::StripRows& rows : strips.plan) {
    qd::PpmImage part = image;
    const std::size_t row = part.row_bytes();
    for (int y = 1; y <= kHeight; ++y)
      if (y < rows.first || y > rows.last) part.pixels.replace((y - 1) * row, row, row, '\0');
    strips.files.push_back(qd::ppm_bytes(part));
  }
  return strips;
}

const Strips& strips_at(int bits) {
  static const Strips eight = strips_of(8);
  static const Strips sixteen = strips_of(16);
  return bits == 16 ? sixteen : eight;
}

void BM_JoinStrips(benchmark::State& state, char format, int bits) {
  const Strips& strips = strips_at(bits);
  std::size_t written = 0;
  for (auto _ : state) {
    qd::StripJoin join;
    for (std::size_t i = 0; i < strips.files.size(); ++i)
      join.add(std::get<qd::PpmImage>(qd::read_ppm(strips.files[i])), strips.plan[i]);
    const auto joined = join.take();
    const qd::PpmImage& image = std::get<qd::PpmImage>(joined);
    const std::string bytes = format == 'p' ? qd::ppm_bytes(image)
                                            : qd::encode_image(format, {image.width, image.height, image.maxval, image.pixels}).bytes;
    if (bytes.empty()) state.SkipWithError("nothing written");
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(written);
}

BENCHMARK_CAPTURE(BM_JoinStrips, ppm, 'p', 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JoinStrips, png, 'n', 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JoinStrips, png16, 'n', 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JoinStrips, targa, 't', 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JoinStrips, targa_rle, 'c', 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JoinStrips, bmp, 'b', 8)->Unit(benchmark::kMillisecond);

}  // namespace
