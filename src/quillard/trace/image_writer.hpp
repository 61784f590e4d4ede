#pragma once

#include <string>
#include <string_view>

namespace qd {

// The samples of an RGB image as POV-Ray's binary PPM (+FP) holds them: rows top to bottom,
// 3 samples a pixel, 1 byte a sample when `maxval` is at most 255, else 2 bytes, most
// significant first. `maxval` is 2^bits - 1 for the bits a colour POV-Ray rendered with.
struct RgbRows {
  int width = 0;
  int height = 0;
  int maxval = 255;
  std::string_view samples;
};

// A file's bytes, or why they could not be made (`error` is then not empty).
struct EncodedImage {
  std::string bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Whether encode_image writes the format of POV-Ray's +F letter (either case): PNG (n),
// uncompressed Targa (t), run-length Targa (c) and BMP (b), the lossless formats POV-Ray
// writes from the same 8 or 16 bit samples as its PPM. JPEG (j) is lossy and OpenEXR (e) and
// Radiance HDR (h) hold the floating-point colours that a PPM has already rounded, so no image
// joined from PPM strips equals a single render in them; POV-Ray's own PPM needs no encoder.
bool encodes_format(char format);

// The file POV-Ray itself would write for these samples in `format`, pixel for pixel:
// - PNG: 8 bit samples for up to 8 bits a colour, else 16, the bits POV-Ray rendered with
//   repeated into the rest of the sample and told in an sBIT chunk, marked sRGB as POV-Ray
//   marks its own (its default file gamma);
// - Targa: 24 bits a pixel from the top row down, run-length packets never crossing a row;
// - BMP: 24 bits a pixel from the bottom row up, each row padded to 4 bytes.
// Targa and BMP hold 8 bits a colour only, which POV-Ray writes whatever bits its settings
// ask for: other samples are refused, not rounded (render the strips with +FP8 instead).
EncodedImage encode_image(char format, const RgbRows& image);

}  // namespace qd
