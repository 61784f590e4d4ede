/*
 * Checks encode_image from both sides: what it writes and what it refuses. Targa and BMP output is
 * compared with whole files built by hand from small byte helpers, while PNG output is decoded
 * again and compared by its samples, depth and colour information. The samples go in as red,
 * green, blue from the top row down, with the maximum value deciding whether a sample takes one
 * byte or two. A refusal has to come with a reason and without any bytes.
 */
#include "quillard/trace/image_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>

#include "support/png_decode.hpp"

namespace qd {
namespace {

// Takes ints so that values above 127 can stand in a braced list without a narrowing error, and
// appends one by one so that zero bytes stay part of the string.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string repeated(const std::string& pixel, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += pixel;
  return out;
}

// Whole files laid out byte by byte from the formats' definitions.
TEST(EncodeImage, TargaAndBmpFilesByteForByte) {
  // The same three pixels twice: in the red, green, blue order of the input and in the blue,
  // green, red order of both file formats.
  const std::string a = bytes({1, 2, 3}), b = bytes({4, 5, 6}), c = bytes({7, 8, 9});
  const std::string a_bgr = bytes({3, 2, 1}), b_bgr = bytes({6, 5, 4}), c_bgr = bytes({9, 8, 7});
  // The 18-byte header: type 2 is uncompressed and 10 run-length encoded, 24 is the bits a pixel,
  // and 0x20 says that the top row comes first. The width is split low byte first; the height gets
  // one byte here, so rows of the table must stay below 256 high.
  const auto targa_header = [](int type, int width, int height) {
    return bytes({0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, width & 0xFF, width >> 8, height, 0, 24, 0x20});
  };
  // A packet's first byte holds its pixel count less one, with the top bit set for a run: 0x82 is
  // a run of 3, 0x01 two literals. A packet holds at most 128 pixels, so a run of 130 becomes 0xFF
  // for 128 and 0x81 for 2. In the BMP, two pixels take 6 bytes, padded to 8, so two rows take 16
  // and the file 54 + 16 = 70.
  const struct {
    const char* what;
    char format;
    int width, height;
    std::string samples, file;
  } cases[] = {
      {"uncompressed Targa, top row first", 't', 2, 2, a + b + c + a, targa_header(2, 2, 2) + a_bgr + b_bgr + c_bgr + a_bgr},
      {"a run, then literals", 'c', 5, 1, a + a + a + b + c, targa_header(10, 5, 1) + bytes({0x82}) + a_bgr + bytes({0x01}) + b_bgr + c_bgr},
      {"literals up to a run", 'c', 4, 1, b + c + a + a, targa_header(10, 4, 1) + bytes({0x01}) + b_bgr + c_bgr + bytes({0x81}) + a_bgr},
      {"no packet crosses a row", 'c', 2, 2, a + a + a + a, targa_header(10, 2, 2) + bytes({0x81}) + a_bgr + bytes({0x81}) + a_bgr},
      {"a run of 130 is two packets", 'c', 130, 1, repeated(a, 130), targa_header(10, 130, 1) + bytes({0xFF}) + a_bgr + bytes({0x81}) + a_bgr},
      {"129 literals are two packets", 'C', 129, 1, repeated(a + b, 64) + c,
       targa_header(10, 129, 1) + bytes({0x7F}) + repeated(a_bgr + b_bgr, 64) + bytes({0x00}) + c_bgr},
      {"BMP: bottom row first, rows padded to 4 bytes", 'b', 2, 2, a + b + c + a,
       bytes({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
              40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,      // info header
              16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
           c_bgr + a_bgr + bytes({0, 0}) + a_bgr + b_bgr + bytes({0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EncodedImage encoded = encode_image(c.format, {c.width, c.height, 255, c.samples});
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    EXPECT_EQ(encoded.bytes, c.file);
  }
}

// libpng reads back what was written; the widened samples are those POV-Ray 3.7 itself wrote
// for the same colours at 5 and 12 bits a colour (+FN5, +FN12 against +FP5, +FP12).
TEST(EncodeImage, PngSamplesAtEveryDepthPovrayWrites) {
  // Samples above maximum 255 are two bytes, high byte first. Widening repeats the top bits at the
  // low end: 9 in 5 bits is 01001, which becomes 01001010, or 74. For 12 bits, 1229 is 0x4CD and
  // becomes 0x4CD4, or 19668, where scaling by 65535/4095 and rounding would give 19669.
  const struct {
    const char* what;
    int maxval;
    std::string samples;
    int depth;
    std::string png_samples;
  } cases[] = {
      {"8 bits", 255, bytes({0, 1, 2, 128, 254, 255}), 8, bytes({0, 1, 2, 128, 254, 255})},
      {"16 bits", 65535, bytes({0x01, 0x02, 0xFE, 0xFF, 0, 0, 0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34}), 16,
       bytes({0x01, 0x02, 0xFE, 0xFF, 0, 0, 0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34})},
      {"5 bits", 31, bytes({9, 16, 25, 0, 31, 1}), 8, bytes({74, 132, 206, 0, 255, 8})},
      {"12 bits", 4095, bytes({1229 >> 8, 1229 & 0xFF, 2048 >> 8, 0, 3276 >> 8, 3276 & 0xFF, 0, 0, 0x0F, 0xFF, 0, 1}), 16,
       bytes({19668 >> 8, 19668 & 0xFF, 32776 >> 8, 32776 & 0xFF, 52428 >> 8, 52428 & 0xFF, 0, 0, 0xFF, 0xFF, 0, 0x10})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EncodedImage encoded = encode_image('n', {2, 1, c.maxval, c.samples});
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    const test::DecodedPng png = test::decode_png(encoded.bytes);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, 2);
    EXPECT_EQ(png.height, 1);
    EXPECT_EQ(png.depth, c.depth);
    // The original depth has to survive the widening: a maximum of 31 gives 5 although the file
    // stores 8 bits.
    EXPECT_EQ(png.significant_bits, std::bit_width(static_cast<unsigned>(c.maxval)));
    EXPECT_TRUE(png.srgb);
    EXPECT_EQ(png.samples, c.png_samples);
  }
}

TEST(EncodeImage, PngOfManyRows) {
  std::string samples;
  // The pattern repeats after 251 bytes while a row takes 120, so neighbouring rows differ and a
  // lost or swapped row would show.
  for (int i = 0; i < 40 * 30 * 3; ++i) samples += static_cast<char>(i * 7 % 251);
  const test::DecodedPng png = test::decode_png(encode_image('N', {40, 30, 255, samples}).bytes);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.samples, samples);
}

// What cannot be written as POV-Ray would write it is refused with the reason, and no bytes.
TEST(EncodeImage, RefusesWhatItCannotWriteExactly) {
  // Two pixels at one byte a sample and at two. The twelve bytes are therefore too many for 2 x 1
  // at maximum 255, and the six too few for 3 x 1. The 70000 x 1 row does have all its 210000
  // bytes, so that the width, too large for Targa's 16-bit field, is what gets it refused.
  const std::string six = std::string(6, '\x10'), twelve = std::string(12, '\x10');
  const struct {
    char format;
    RgbRows image;
    const char* reason;
  } cases[] = {
      {'t', {2, 1, 65535, twelve}, "Targa holds 8 bits a colour, not samples of maximum 65535"},
      {'b', {2, 1, 4095, twelve}, "BMP holds 8 bits a colour, not samples of maximum 4095"},
      {'n', {2, 1, 1000, twelve}, "PNG holds no samples of maximum 1000"},
      {'n', {2, 1, 255, twelve}, "the samples do not fill 2 x 1 pixels"},
      {'c', {3, 1, 255, six}, "the samples do not fill 3 x 1 pixels"},
      {'b', {0, 1, 255, ""}, "the image has no pixels"},
      {'t', {70000, 1, 255, std::string(210000, '\0')}, "Targa holds no image of 70000 x 1 pixels"},
      {'j', {2, 1, 255, six}, "JPEG is lossy"},
      {'e', {2, 1, 255, six}, "OpenEXR and HDR hold colours beyond"},
      {'h', {2, 1, 255, six}, "OpenEXR and HDR hold colours beyond"},
      {'p', {2, 1, 255, six}, "no encoder for POV-Ray's format p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const EncodedImage encoded = encode_image(c.format, c.image);
    EXPECT_FALSE(encoded.ok());
    EXPECT_TRUE(encoded.bytes.empty());
    // Compared only as far as the expected reason goes, so the message may continue with advice.
    EXPECT_EQ(encoded.error.substr(0, std::string_view(c.reason).size()), c.reason);
  }
}

}  // namespace
}  // namespace qd
