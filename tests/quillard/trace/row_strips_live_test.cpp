// Row strips against the real POV-Ray 3.7: strips that start on its render-block grid, each
// rendered alone as a partial render, joined and written by Quillard's encoders, give the image
// a single render of the scene gives, pixel for pixel, in every lossless format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillard/trace/image_writer.hpp"
#include "quillard/trace/row_strips.hpp"
#include "support/png_decode.hpp"
#include "support/povray_runs.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Anti-aliased edges and a background that is not black, so a blank row is told from a
// rendered one. Adaptive anti-aliasing compares neighbours inside POV-Ray's render blocks,
// so a strip that does not start on the block grid samples differently.
constexpr const char* kScene =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1 }\n"
    "background { color rgb <0.3, 0.5, 0.8> }\n"
    "camera { location <0, 2, -5> look_at <0, 0.5, 0> }\n"
    "light_source { <5, 10, -5> color rgb 1 }\n"
    "plane { y, 0 pigment { checker color rgb 1 color rgb 0.1 scale 0.5 } }\n"
    "sphere { <0, 1, 0>, 1 pigment { color rgb <1, 0.2, 0.2> } finish { specular 0.6 } }\n"
    "sphere { <1.7, 0.5, -0.5>, 0.5 pigment { color rgb <0.2, 0.2, 1> } }\n";

constexpr int kWidth = 72;
constexpr int kHeight = 100;
constexpr int kStrips = 4;

// The pixels of a run-length Targa (image type 10, 24 bits, rows from the top) as RGB.
std::string targa_rle_pixels(const std::string& file) {
  std::string rgb;
  for (std::size_t at = 18 + static_cast<unsigned char>(file[0]); at < file.size();) {
    const auto count = static_cast<unsigned char>(file[at++]);
    const int pixels = (count & 0x7F) + 1;
    for (int i = 0; i < pixels && at + 3 <= file.size(); ++i) {
      rgb += {file[at + 2], file[at + 1], file[at]};
      if (!(count & 0x80) || i == pixels - 1) at += 3;
    }
    if (rgb.size() >= static_cast<std::size_t>(kWidth * kHeight * 3)) break;
  }
  return rgb;
}

// The RGB pixels of a 24-bit uncompressed Targa (from the top) or BMP (from the bottom,
// rows padded to 4 bytes), read from where the formats put them.
std::string stored_pixels(char format, const std::string& file) {
  std::string rgb;
  const std::size_t row = kWidth * 3, padded = (row + 3) / 4 * 4;
  for (int y = 0; y < kHeight; ++y) {
    const std::size_t at = format == 't' ? 18 + row * static_cast<std::size_t>(y)
                                         : 54 + padded * static_cast<std::size_t>(kHeight - 1 - y);
    for (std::size_t x = 0; x < row && at + x + 2 < file.size(); x += 3)
      rgb += {file[at + x + 2], file[at + x + 1], file[at + x]};
  }
  return rgb;
}

class RowStripsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::povray_installed()) GTEST_SKIP() << "povray is not installed: no render to compare strips with";
  }

  // A run of the scene at kWidth x kHeight with anti-aliasing, in a directory of its own.
  test::PovrayRun run(const std::string& output, Words options) {
    const std::string dir = temp_.file("run" + std::to_string(next_++));
    fs::create_directory(dir);
    std::ofstream(dir + "/scene.pov") << kScene;
    Words args{"-iscene.pov", "-o" + output, "-d", "+w" + std::to_string(kWidth), "+h" + std::to_string(kHeight),
               "+a0.3", "+wt2"};
    args.insert(args.end(), options.begin(), options.end());
    return {args, dir};
  }

  test::TempDir temp_;
  int next_ = 0;
};

// Strips as the Slurm runner spells them (strip_words after the words of the whole render).
TEST_F(RowStripsLive, StripsOnTheBlockGridJoinToTheSingleRenderInEveryLosslessFormat) {
  const std::vector<StripRows> plan = plan_strips(kHeight, kStrips);
  ASSERT_EQ(plan.size(), static_cast<std::size_t>(kStrips));
  const struct {
    const char* what;
    Words options;  // of the whole render
    char format;    // of the image asked for
  } strip_kinds[] = {
      {"8 bits", {"+fn"}, 'n'},
      {"16 bits", {"+fn16"}, 'n'},
      {"Targa after 16 bits were set", {"+fn16", "+ft"}, 't'},
  };
  const struct {
    std::string file;
    Words options;
    char format;  // encode_image's letter; 'p' for POV-Ray's PPM itself
    std::size_t strips;  // of strip_kinds
  } singles[] = {
      {"whole.ppm", {"+fp"}, 'p', 0},          {"whole16.ppm", {"+fp16"}, 'p', 1},
      {"whole.png", {"+fn"}, 'n', 0},          {"whole16.png", {"+fn16"}, 'n', 1},
      {"whole.tga", {"+ft"}, 't', 0},          {"whole-rle.tga", {"+fc"}, 'c', 0},
      {"whole.bmp", {"+fb"}, 'b', 0},          {"whole-after16.tga", {"+fn16", "+ft"}, 't', 2},
  };
  std::vector<test::PovrayRun> runs;
  for (const auto& single : singles) runs.push_back(run(single.file, single.options));
  for (const auto& kind : strip_kinds) {
    for (const StripRows& rows : plan) {
      Words options = kind.options;
      const Words added = strip_words(rows, kind.format, "strip.ppm");
      options.insert(options.end(), added.begin(), added.end());
      // The whole render's own output name comes first; the strip's, after it, is the one used.
      runs.push_back(run("whole.tga", options));
    }
  }
  test::run_povray(runs, temp_.path());
  for (const test::PovrayRun& r : runs) ASSERT_EQ(r.status, 0) << r.output;

  // Each strip's file is the whole image, its rows outside the strip blank, as the join takes it.
  std::vector<PpmImage> joined;
  for (std::size_t k = 0; k < std::size(strip_kinds); ++k) {
    std::vector<PpmImage> parts;
    for (std::size_t s = 0; s < plan.size(); ++s) {
      SCOPED_TRACE("strip " + std::to_string(s + 1) + " at " + strip_kinds[k].what);
      const test::PovrayRun& strip = runs[std::size(singles) + k * plan.size() + s];
      EXPECT_FALSE(fs::exists(strip.dir + "/whole.tga"));
      auto read = read_ppm(test::read_all(strip.dir + "/strip.ppm"));
      ASSERT_TRUE(std::holds_alternative<PpmImage>(read)) << std::get<std::string>(read);
      const PpmImage& part = std::get<PpmImage>(read);
      ASSERT_EQ(part.width, kWidth);
      ASSERT_EQ(part.height, kHeight);
      for (int y = 1; y <= kHeight; ++y) {
        const std::string_view row = std::string_view(part.pixels).substr(part.row_bytes() * static_cast<std::size_t>(y - 1), part.row_bytes());
        const bool inside = y >= plan[s].first && y <= plan[s].last;
        EXPECT_EQ(row.find_first_not_of('\0') == std::string_view::npos, !inside) << "row " << y;
      }
      parts.push_back(part);
    }
    auto whole = join_strips(parts, plan);
    ASSERT_TRUE(std::holds_alternative<PpmImage>(whole)) << std::get<std::string>(whole);
    joined.push_back(std::get<PpmImage>(whole));
  }
  EXPECT_EQ(joined[0].maxval, 255);
  EXPECT_EQ(joined[1].maxval, 65535);
  EXPECT_EQ(joined[2].maxval, 255);

  for (std::size_t i = 0; i < std::size(singles); ++i) {
    const auto& single = singles[i];
    SCOPED_TRACE(single.file);
    const std::string whole = test::read_all(runs[i].dir + "/" + single.file);
    const PpmImage& strips = joined[single.strips];
    if (single.format == 'p') {
      auto read = read_ppm(whole);
      ASSERT_TRUE(std::holds_alternative<PpmImage>(read));
      EXPECT_TRUE(std::get<PpmImage>(read).pixels == strips.pixels) << "the joined strips differ from the single render";
      continue;
    }
    const EncodedImage encoded = encode_image(single.format, {strips.width, strips.height, strips.maxval, strips.pixels});
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    if (single.format == 'n') {
      const test::DecodedPng ours = test::decode_png(encoded.bytes), povrays = test::decode_png(whole);
      ASSERT_EQ(povrays.error, "");
      ASSERT_EQ(ours.error, "");
      EXPECT_EQ(ours.depth, povrays.depth);
      EXPECT_EQ(ours.significant_bits, povrays.significant_bits);
      EXPECT_EQ(ours.srgb, povrays.srgb);
      EXPECT_TRUE(ours.samples == povrays.samples) << "the joined PNG differs from POV-Ray's";
    } else if (single.format == 'c') {
      EXPECT_TRUE(targa_rle_pixels(encoded.bytes) == targa_rle_pixels(whole)) << "the joined Targa differs";
      EXPECT_TRUE(targa_rle_pixels(whole) == strips.pixels) << "POV-Ray's Targa is not read as written";
    } else {
      EXPECT_TRUE(stored_pixels(single.format, encoded.bytes) == stored_pixels(single.format, whole))
          << "the joined image differs from POV-Ray's";
      EXPECT_TRUE(stored_pixels(single.format, whole) == strips.pixels) << "POV-Ray's file is not read as written";
    }
  }
}

}  // namespace
}  // namespace qd
