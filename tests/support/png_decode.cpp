/*
 * Decodes a PNG held in memory through libpng's callbacks. decode_png owns the result, the read
 * position and the row pointers and lends them to read_png, where libpng pulls bytes through
 * read_some and reports a fatal error through failed, which jumps back into read_png. Success and
 * failure then share one clean-up, and a caller tells them apart by `error`.
 */
#include "support/png_decode.hpp"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace qd::test {

namespace {

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
  DecodedPng* out = nullptr;
};

void failed(png_structp png, png_const_charp message) {
  static_cast<Source*>(png_get_error_ptr(png))->out->error = message;
  png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

void read_some(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // `at` never passes the size, so the subtraction cannot wrap: with 10 bytes and `at` 8, a
  // request for 4 fails because 2 < 4.
  if (source->bytes.size() - source->at < length) png_error(png, "file cut short");
  source->bytes.copy(reinterpret_cast<char*>(data), length, source->at);
  source->at += length;
}

void read_png(Source& source, DecodedPng& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, failed, warned);
  png_infop info = png_create_info_struct(png);
  // The first pass gets 0; a jump from failed comes back here with 1 and skips the block. `rows`
  // belongs to the caller, so the jump does not bypass its destructor.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, read_some);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.depth = png_get_bit_depth(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) png_error(png, "not an RGB image");
    png_color_8p significant = nullptr;
    if (png_get_sBIT(png, info, &significant) && significant) out.significant_bits = significant->red;
    int intent = 0;
    out.srgb = png_get_sRGB(png, info, &intent) != 0;
    const std::size_t row = png_get_rowbytes(png, info);
    out.samples.assign(row * static_cast<std::size_t>(out.height), '\0');
    for (int y = 0; y < out.height; ++y)
      rows.push_back(reinterpret_cast<png_bytep>(out.samples.data() + row * static_cast<std::size_t>(y)));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

DecodedPng decode_png(std::string_view bytes) {
  DecodedPng out;
  Source source{bytes, 0, &out};
  std::vector<png_bytep> rows;
  read_png(source, out, rows);
  return out;
}

}  // namespace qd::test
