#include "quillard/trace/image_writer.hpp"

#include <dlfcn.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace qd {

namespace {

constexpr int kMaxPngSide = 1000000;  // libpng's own limit
constexpr int kMaxTargaSide = 0xFFFF;
constexpr int kMaxBmpSide = 1 << 20;

EncodedImage failure(std::string why) { return {{}, std::move(why)}; }

// The bits a colour that `maxval` stands for (2^bits - 1), 0 when it stands for none.
int bits_of(int maxval) {
  if (maxval < 1 || maxval > 0xFFFF) return 0;
  const auto value = static_cast<unsigned>(maxval) + 1;
  return std::has_single_bit(value) ? std::countr_zero(value) : 0;
}

std::size_t sample_bytes(const RgbRows& image) { return image.maxval > 255 ? 2 : 1; }

std::size_t row_bytes(const RgbRows& image) {
  return static_cast<std::size_t>(image.width) * 3 * sample_bytes(image);
}

std::string size_fault(const RgbRows& image, int max_side, std::string_view format) {
  if (image.width <= 0 || image.height <= 0) return "the image has no pixels";
  if (image.width > max_side || image.height > max_side)
    return std::string(format) + " holds no image of " + std::to_string(image.width) + " x " +
           std::to_string(image.height) + " pixels";
  if (image.samples.size() != row_bytes(image) * static_cast<std::size_t>(image.height))
    return "the samples do not fill " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
  return {};
}

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Pixels as Targa and BMP store them: blue, green, red.
void put_bgr(std::string& out, std::string_view rgb) {
  const std::size_t at = out.size();
  out.resize(at + rgb.size());
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out[at + i] = rgb[i + 2];
    out[at + i + 1] = rgb[i + 1];
    out[at + i + 2] = rgb[i];
  }
}

// Targa (Truevision TGA): an 18-byte header (no id, no colour map; image type 2 uncompressed
// or 10 run-length; origin, size, 24 bits a pixel, descriptor 0x20 = rows from the top), then
// the pixels. A run-length packet is a count byte, its high bit set for one pixel repeated
// (low 7 bits + 1 times) or clear for that many literal pixels after it.
EncodedImage targa(const RgbRows& image, bool run_length) {
  std::string out;
  out += '\0';
  out += '\0';
  out += static_cast<char>(run_length ? 10 : 2);
  out.append(9, '\0');
  put16(out, static_cast<unsigned>(image.width));
  put16(out, static_cast<unsigned>(image.height));
  out += static_cast<char>(24);
  out += static_cast<char>(0x20);
  if (!run_length) {
    put_bgr(out, image.samples);
    return {std::move(out), {}};
  }
  const std::size_t row = row_bytes(image);
  for (int y = 0; y < image.height; ++y) {
    const std::string_view pixels = image.samples.substr(static_cast<std::size_t>(y) * row, row);
    const auto pixel = [&](int x) { return pixels.substr(static_cast<std::size_t>(x) * 3, 3); };
    const auto put_pixel = [&out](std::string_view rgb) {
      out += rgb[2];
      out += rgb[1];
      out += rgb[0];
    };
    int x = 0;
    while (x < image.width) {
      int run = 1;
      while (x + run < image.width && run < 128 && pixel(x + run) == pixel(x)) ++run;
      if (run > 1) {
        out += static_cast<char>(0x80 | (run - 1));
        put_pixel(pixel(x));
        x += run;
        continue;
      }
      // Literal pixels up to the next pair that repeats.
      int literal = 1;
      while (x + literal < image.width && literal < 128 &&
             !(x + literal + 1 < image.width && pixel(x + literal) == pixel(x + literal + 1)))
        ++literal;
      out += static_cast<char>(literal - 1);
      for (int i = 0; i < literal; ++i) put_pixel(pixel(x + i));
      x += literal;
    }
  }
  return {std::move(out), {}};
}

// BMP: the 14-byte file header ("BM", file size, pixel offset 54) and the 40-byte
// BITMAPINFOHEADER (positive height = rows from the bottom, 1 plane, 24 bits, no compression),
// then each row from the bottom up, padded to a multiple of 4 bytes.
EncodedImage bmp(const RgbRows& image) {
  const std::size_t padded = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
  const std::size_t pixel_bytes = padded * static_cast<std::size_t>(image.height);
  std::string out = "BM";
  put32(out, static_cast<std::uint32_t>(54 + pixel_bytes));
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(image.width));
  put32(out, static_cast<std::uint32_t>(image.height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(pixel_bytes));
  out.append(16, '\0');
  out.reserve(54 + pixel_bytes);
  const std::size_t row = row_bytes(image);
  for (int y = image.height - 1; y >= 0; --y) {
    put_bgr(out, image.samples.substr(static_cast<std::size_t>(y) * row, row));
    out.append(padded - row, '\0');
  }
  return {std::move(out), {}};
}

// A sample of `bits` (under 8, or 9 to 15) widened to the PNG sample's 8 or 16 bits with its
// bits repeated from the top, as PNG asks and POV-Ray does: 5 bits abcde become abcdeabc.
unsigned widened(unsigned value, int bits, int depth) {
  unsigned out = 0;
  for (int filled = 0; filled < depth; filled += bits) {
    const int shift = depth - filled - bits;
    out |= shift >= 0 ? value << shift : value >> -shift;
  }
  return out;
}

// libpng, loaded the first time a PNG is written rather than with the program: the panel
// starts without its pages (and those of the zlib and maths libraries it brings), and only
// a joined PNG pays for them.
struct Libpng {
  decltype(&::png_create_write_struct) create_write_struct;
  decltype(&::png_create_info_struct) create_info_struct;
  decltype(&::png_destroy_write_struct) destroy_write_struct;
  decltype(&::png_set_longjmp_fn) set_longjmp_fn;
  decltype(&::png_longjmp) longjmp;
  decltype(&::png_get_error_ptr) get_error_ptr;
  decltype(&::png_get_io_ptr) get_io_ptr;
  decltype(&::png_set_write_fn) set_write_fn;
  decltype(&::png_set_IHDR) set_IHDR;
  decltype(&::png_set_sRGB) set_sRGB;
  decltype(&::png_set_gAMA_fixed) set_gAMA_fixed;
  decltype(&::png_set_sBIT) set_sBIT;
  decltype(&::png_write_info) write_info;
  decltype(&::png_write_image) write_image;
  decltype(&::png_write_end) write_end;
};

template <typename Function>
bool found(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The library's functions, or none with why in `why`. Loaded once and kept.
const Libpng* libpng(std::string& why) {
  static std::string failure;
  static const Libpng* const loaded = []() -> const Libpng* {
    void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      failure = dlerror();
      return nullptr;
    }
    static Libpng png;
    if (found(library, "png_create_write_struct", png.create_write_struct) &&
        found(library, "png_create_info_struct", png.create_info_struct) &&
        found(library, "png_destroy_write_struct", png.destroy_write_struct) &&
        found(library, "png_set_longjmp_fn", png.set_longjmp_fn) && found(library, "png_longjmp", png.longjmp) &&
        found(library, "png_get_error_ptr", png.get_error_ptr) && found(library, "png_get_io_ptr", png.get_io_ptr) &&
        found(library, "png_set_write_fn", png.set_write_fn) && found(library, "png_set_IHDR", png.set_IHDR) &&
        found(library, "png_set_sRGB", png.set_sRGB) && found(library, "png_set_gAMA_fixed", png.set_gAMA_fixed) &&
        found(library, "png_set_sBIT", png.set_sBIT) && found(library, "png_write_info", png.write_info) &&
        found(library, "png_write_image", png.write_image) && found(library, "png_write_end", png.write_end))
      return &png;
    failure = dlerror();
    return nullptr;
  }();
  if (loaded == nullptr) why = failure;
  return loaded;
}

// The library for the callbacks it calls, which run only once it is loaded.
const Libpng& loaded_libpng() {
  std::string unused;
  return *libpng(unused);
}

struct PngState {
  const Libpng& lib;
  std::string bytes;
  std::string error;
};

void png_failed(png_structp png, png_const_charp message) {
  const Libpng& lib = loaded_libpng();
  static_cast<PngState*>(lib.get_error_ptr(png))->error = message;
  lib.longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

void png_written(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngState*>(loaded_libpng().get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}

void png_flushed(png_structp) {}

// Runs libpng over rows already in the sample format PNG takes (big-endian 16 bit samples, as
// PPM's). libpng reports a failure by a long jump back here; no object with a destructor
// is made between setjmp and the jump.
void write_png(PngState& state, const std::vector<png_bytep>& rows, int width, int height, int depth, int bits) {
  const Libpng& lib = state.lib;
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, &state, png_failed, png_warned);
  if (!png) {
    state.error = "libpng could not start";
    return;
  }
  png_infop info = lib.create_info_struct(png);
  // png_jmpbuf(png), through the loaded library.
  if (info && setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf))) == 0) {
    lib.set_write_fn(png, &state, png_written, png_flushed);
    lib.set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    lib.set_gAMA_fixed(png, info, 45455);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = static_cast<png_byte>(bits);
    lib.set_sBIT(png, info, &significant);
    lib.write_info(png, info);
    lib.write_image(png, const_cast<png_bytepp>(rows.data()));
    lib.write_end(png, info);
  } else if (!info) {
    state.error = "libpng could not start";
  }
  lib.destroy_write_struct(&png, info ? &info : nullptr);
}

EncodedImage png(const RgbRows& image) {
  const int bits = bits_of(image.maxval);
  if (bits == 0) return failure("PNG holds no samples of maximum " + std::to_string(image.maxval));
  const int depth = bits <= 8 ? 8 : 16;
  // Samples of 8 or 16 bits go to libpng as they are (it only reads the rows); others are
  // widened in a copy.
  std::string widened_samples;
  if (bits != depth) {
    widened_samples = image.samples;
    const std::size_t size = sample_bytes(image);
    for (std::size_t at = 0; at < widened_samples.size(); at += size) {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(widened_samples[i])); };
      const unsigned value = size == 2 ? byte(at) << 8 | byte(at + 1) : byte(at);
      const unsigned wide = widened(value, bits, depth);
      if (size == 2) widened_samples[at] = static_cast<char>(wide >> 8);
      widened_samples[at + size - 1] = static_cast<char>(wide & 0xFF);
    }
  }
  const char* samples = bits != depth ? widened_samples.data() : image.samples.data();
  std::vector<png_bytep> rows;
  const std::size_t row = row_bytes(image);
  for (int y = 0; y < image.height; ++y)
    rows.push_back(reinterpret_cast<png_bytep>(const_cast<char*>(samples + static_cast<std::size_t>(y) * row)));
  std::string why;
  const Libpng* lib = libpng(why);
  if (lib == nullptr) return failure("PNG not written: libpng could not be loaded: " + why);
  PngState state{*lib, {}, {}};
  write_png(state, rows, image.width, image.height, depth, bits);
  if (!state.error.empty()) return failure("PNG not written: " + state.error);
  return {std::move(state.bytes), {}};
}

}  // namespace

bool encodes_format(char format) {
  return std::string_view("ntcbNTCB").find(format) != std::string_view::npos;
}

EncodedImage encode_image(char format, const RgbRows& image) {
  switch (format) {
    case 'n':
    case 'N':
      if (std::string why = size_fault(image, kMaxPngSide, "PNG"); !why.empty()) return failure(why);
      return png(image);
    case 't':
    case 'T':
    case 'c':
    case 'C':
    case 'b':
    case 'B': {
      const bool is_bmp = format == 'b' || format == 'B';
      const std::string_view name = is_bmp ? "BMP" : "Targa";
      if (std::string why = size_fault(image, is_bmp ? kMaxBmpSide : kMaxTargaSide, name); !why.empty())
        return failure(why);
      if (image.maxval != 255)
        return failure(std::string(name) + " holds 8 bits a colour, not samples of maximum " +
                       std::to_string(image.maxval));
      return is_bmp ? bmp(image) : targa(image, format == 'c' || format == 'C');
    }
    case 'j':
    case 'J': return failure("JPEG is lossy: no image joined from strips equals a single JPEG render");
    case 'e':
    case 'E':
    case 'h':
    case 'H':
      return failure("OpenEXR and HDR hold colours beyond the strips' 8 or 16 bits: no image joined from strips equals a single render in them");
    default: return failure(std::string("no encoder for POV-Ray's format ") + format);
  }
}

}  // namespace qd
