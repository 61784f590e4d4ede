// Row strips against the real POV-Ray 3.7: strips that start on its render-block grid, each
// rendered alone as a partial render, joined and written by Quillard's encoders, give the image
// a single render of the scene gives, pixel for pixel, in every lossless format.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "quillard/trace/image_writer.hpp"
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

// Strips of 32-row blocks, the last one short, as +SR/+ER count: from 1, both ends included.
struct Rows {
  int first, last;
};
constexpr Rows kStrips[] = {{1, 32}, {33, 64}, {65, 96}, {97, 100}};

// POV-Ray's P6 file: "P6", width, height and maxval after blanks or # comment lines, one
// blank, then the samples.
struct Ppm {
  int values[3] = {0, 0, 0};
  std::string samples;
  std::string error;
};

Ppm read_ppm_file(const std::string& bytes) {
  Ppm ppm;
  if (!bytes.starts_with("P6")) return {{}, {}, "not a P6 file"};
  std::size_t at = 2;
  for (int& value : ppm.values) {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#'))
      at = bytes[at] == '#' ? bytes.find('\n', at) : at + 1;
    const auto [end, ec] = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value);
    if (ec != std::errc()) return {{}, {}, "bad header"};
    at = static_cast<std::size_t>(end - bytes.data()) + 1;
  }
  ppm.samples = bytes.substr(at);
  return ppm;
}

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

TEST_F(RowStripsLive, StripsOnTheBlockGridJoinToTheSingleRenderInEveryLosslessFormat) {
  const struct {
    std::string file;
    Words options;  // the format, and its bits a colour
    char format;    // encode_image's letter; 'p' for POV-Ray's PPM itself
    bool wide;      // 16 bits a colour
  } singles[] = {
      {"whole.ppm", {"+fp"}, 'p', false}, {"whole16.ppm", {"+fp16"}, 'p', true},
      {"whole.png", {"+fn"}, 'n', false}, {"whole16.png", {"+fn16"}, 'n', true},
      {"whole.tga", {"+ft"}, 't', false}, {"whole-rle.tga", {"+fc"}, 'c', false},
      {"whole.bmp", {"+fb"}, 'b', false},
  };
  std::vector<test::PovrayRun> runs;
  for (const auto& single : singles) runs.push_back(run(single.file, single.options));
  for (const bool wide : {false, true}) {
    for (const Rows& strip : kStrips) {
      runs.push_back(run("strip.ppm", {wide ? "+fp16" : "+fp", "+bs32", "+sr" + std::to_string(strip.first),
                                       "+er" + std::to_string(strip.last)}));
    }
  }
  test::run_povray(runs, temp_.path());
  for (const test::PovrayRun& r : runs) ASSERT_EQ(r.status, 0) << r.output;

  // Each strip's file is the whole image, its rows outside the strip blank; the join takes
  // each strip's own rows.
  std::string joined[2];
  for (const bool wide : {false, true}) {
    const std::size_t row = kWidth * 3 * (wide ? 2 : 1);
    for (std::size_t s = 0; s < std::size(kStrips); ++s) {
      SCOPED_TRACE("strip " + std::to_string(s + 1) + (wide ? " at 16 bits" : " at 8 bits"));
      const test::PovrayRun& strip = runs[std::size(singles) + (wide ? std::size(kStrips) : 0) + s];
      const Ppm ppm = read_ppm_file(test::read_all(strip.dir + "/strip.ppm"));
      ASSERT_EQ(ppm.error, "");
      ASSERT_EQ(ppm.values[0], kWidth);
      ASSERT_EQ(ppm.values[1], kHeight);
      ASSERT_EQ(ppm.values[2], wide ? 65535 : 255);
      ASSERT_EQ(ppm.samples.size(), row * kHeight);
      for (int y = 1; y <= kHeight; ++y) {
        const std::string_view samples = std::string_view(ppm.samples).substr(row * static_cast<std::size_t>(y - 1), row);
        const bool inside = y >= kStrips[s].first && y <= kStrips[s].last;
        EXPECT_EQ(samples.find_first_not_of('\0') == std::string_view::npos, !inside) << "row " << y;
      }
      joined[wide] += ppm.samples.substr(row * static_cast<std::size_t>(kStrips[s].first - 1),
                                         row * static_cast<std::size_t>(kStrips[s].last - kStrips[s].first + 1));
    }
  }

  for (std::size_t i = 0; i < std::size(singles); ++i) {
    const auto& single = singles[i];
    SCOPED_TRACE(single.file);
    const std::string whole = test::read_all(runs[i].dir + "/" + single.file);
    const std::string& strips = joined[single.wide];
    const RgbRows image{kWidth, kHeight, single.wide ? 65535 : 255, strips};
    if (single.format == 'p') {
      EXPECT_TRUE(read_ppm_file(whole).samples == strips) << "the joined strips differ from the single render";
      continue;
    }
    const EncodedImage encoded = encode_image(single.format, image);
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
      EXPECT_TRUE(targa_rle_pixels(whole) == strips) << "POV-Ray's Targa is not read as written";
    } else {
      EXPECT_TRUE(stored_pixels(single.format, encoded.bytes) == stored_pixels(single.format, whole))
          << "the joined image differs from POV-Ray's";
      EXPECT_TRUE(stored_pixels(single.format, whole) == strips) << "POV-Ray's file is not read as written";
    }
  }
}

}  // namespace
}  // namespace qd
