// The files of two row strips as the Slurm runner reads them back from the nodes, joined and
// written in each lossless format: any bytes are read as an image or refused, a join holds
// exactly the image's rows, and each format writes a file of its own layout or says why not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"
#include "quillard/trace/image_writer.hpp"
#include "quillard/trace/row_strips.hpp"

namespace {

using qd::fuzz::require;

const qd::PpmImage* image_of(const std::variant<qd::PpmImage, std::string>& read, std::string_view bytes) {
  if (const auto* why = std::get_if<std::string>(&read)) {
    require(!why->empty(), "a refusal without a reason");
    return nullptr;
  }
  const qd::PpmImage& image = std::get<qd::PpmImage>(read);
  require(image.width > 0 && image.height > 0, "an image without pixels");
  require(image.pixels.size() == image.row_bytes() * static_cast<std::size_t>(image.height), "samples short of the size");
  require(image.pixels.size() < bytes.size(), "more samples than the file holds");
  return &image;
}

std::size_t bits_of(int maxval) {
  std::size_t bits = 0;
  while (maxval > 0 && (maxval & 1)) {
    ++bits;
    maxval >>= 1;
  }
  return maxval == 0 ? bits : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte says where the first strip's file ends and the second's begins.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = bytes.size() * data[0] / 255;
  const std::string_view files[] = {bytes.substr(0, cut), bytes.substr(cut)};
  const auto first = qd::read_ppm(files[0]), second = qd::read_ppm(files[1]);
  const qd::PpmImage* top = image_of(first, files[0]);
  const qd::PpmImage* bottom = image_of(second, files[1]);
  if (!top || !bottom) return 0;

  // Strips of a few rows, so that small inputs make two of them.
  const std::vector<qd::StripRows> plan = qd::plan_strips(top->height, 2, 4);
  qd::StripJoin join;
  join.add(*top, plan.front());
  if (plan.size() > 1) join.add(*bottom, plan.back());
  auto joined = join.take();
  const bool fits = plan.size() == 1 || (bottom->width == top->width && bottom->height == top->height &&
                                          bottom->maxval == top->maxval);
  require(std::holds_alternative<qd::PpmImage>(joined) == fits, "a join taken or refused wrongly");
  if (!fits) return 0;
  const qd::PpmImage& image = std::get<qd::PpmImage>(joined);
  require(image.pixels.size() == top->pixels.size(), "a joined image not the strips' size");

  const qd::RgbRows rows{image.width, image.height, image.maxval, image.pixels};
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  for (const char format : {'n', 't', 'c', 'b'}) {
    const qd::EncodedImage encoded = qd::encode_image(format, rows);
    require(encoded.ok() != encoded.bytes.empty(), "a file written with a reason, or none without one");
    const bool eight = image.maxval == 255 && image.width <= 0xFFFF && image.height <= 0xFFFF;
    if (format == 'n') require(encoded.ok() == (bits_of(image.maxval) > 0), "a PNG refused or taken wrongly");
    if (format == 't' || format == 'c') require(encoded.ok() == eight, "a Targa refused or taken wrongly");
    if (format == 't' && encoded.ok()) require(encoded.bytes.size() == 18 + pixels * 3, "a Targa of another size");
    if (format == 'c' && encoded.ok()) require(encoded.bytes.size() <= 18 + pixels * 4, "a run-length Targa too long");
    if (format == 'b') require(encoded.ok() == (image.maxval == 255), "a BMP refused or taken wrongly");
    if (format == 'b' && encoded.ok()) {
      const std::size_t padded = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
      require(encoded.bytes.size() == 54 + padded * static_cast<std::size_t>(image.height), "a BMP of another size");
    }
  }
  return 0;
}
