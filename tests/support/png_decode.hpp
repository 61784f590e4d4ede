#pragma once

#include <string>
#include <string_view>

namespace qd::test {

// A PNG file read back by libpng's own reader: its RGB samples as they stand in the file
// (rows top to bottom, 8 bit samples one byte, 16 bit two, most significant first), the
// sample depth, the significant bits its sBIT chunk names (0 without one), and whether it is
// marked sRGB. `error` says why the file could not be read.
struct DecodedPng {
  int width = 0;
  int height = 0;
  int depth = 0;
  int significant_bits = 0;
  bool srgb = false;
  std::string samples;
  std::string error;
};

DecodedPng decode_png(std::string_view bytes);

}  // namespace qd::test
