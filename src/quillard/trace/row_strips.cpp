/*
 * Cuts an image's rows into strips on the render block grid, reads and writes the binary PPM each
 * strip is rendered to, and puts the strips together again. Rows count from 1 with both ends
 * included, so a byte offset into the pixels is (first - 1) times the bytes of a row. Two ways of
 * joining share the PpmImage type: StripJoin wants the strips in order and without gaps, and
 * StripCanvas takes them as they land. Errors come back as text instead of being thrown.
 */
#include "quillard/trace/row_strips.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace qd {

std::vector<StripRows> plan_strips(int height, int strips, int block_rows) {
  std::vector<StripRows> plan;
  if (height <= 0 || block_rows <= 0) return plan;
  // Rounds up, so a last block that is not full still counts. With 100 rows, 3 strips and blocks
  // of 32 there are 4 blocks, and the strips get 2, 1 and 1 of them: rows 1-64, 65-96 and 97-100.
  const int blocks = (height + block_rows - 1) / block_rows;
  const int count = std::clamp(strips, 1, blocks);
  int block = 0;
  for (int i = 0; i < count; ++i) {
    // The first blocks % count strips take one block more.
    const int take = blocks / count + (i < blocks % count ? 1 : 0);
    const int first = block * block_rows + 1;
    block += take;
    plan.push_back({first, std::min(height, block * block_rows)});
  }
  return plan;
}

std::vector<std::string> strip_words(StripRows rows, char format, const std::string& file, int block_rows) {
  return {"+SR" + std::to_string(rows.first), "+ER" + std::to_string(rows.last), "+BS" + std::to_string(block_rows),
          format == 'n' || format == 'p' ? "+FP" : "+FP8", "-o" + file};
}

namespace {

// The header of a P6 file: "P6", width, height, maxval, each after blanks or # comments
// (POV-Ray writes a comment naming itself), then one blank byte before the samples.
struct Header {
  int values[3] = {0, 0, 0};
  std::size_t data = 0;
};

std::optional<Header> header_of(std::string_view bytes) {
  if (!bytes.starts_with("P6")) return std::nullopt;
  Header h;
  std::size_t at = 2;
  // In file order: width, height, maxval.
  for (int& value : h.values) {
    // Blanks and comments may alternate, so the skipping starts again after each comment.
    for (;;) {
      while (at < bytes.size() && std::string_view(" \t\r\n").find(bytes[at]) != std::string_view::npos) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value);
    if (error != std::errc() || value <= 0) return std::nullopt;
    at = static_cast<std::size_t>(end - bytes.data());
  }
  // Just one blank is taken here: the first sample may itself have the value of a blank, and
  // skipping more would shift the whole picture.
  if (at >= bytes.size() || std::string_view(" \t\r\n").find(bytes[at]) == std::string_view::npos) return std::nullopt;
  h.data = at + 1;
  return h;
}

}  // namespace

std::variant<PpmImage, std::string> read_ppm(std::string_view bytes) {
  const std::optional<Header> h = header_of(bytes);
  // A maxval over 65535 would not fit the two bytes a sample may have.
  if (!h || h->values[2] > 65535) return std::string("not a binary PPM image");
  PpmImage image{h->values[0], h->values[1], h->values[2], {}};
  const std::size_t size = image.row_bytes() * static_cast<std::size_t>(image.height);
  // The sides are tested first, since the product above can wrap for huge ones; up to 65536 each
  // it fits in 64 bits. Bytes after the last row are ignored.
  if (image.width > 1 << 16 || image.height > 1 << 16 || bytes.size() - h->data < size)
    return std::string("the PPM image is cut short");
  image.pixels = std::string(bytes.substr(h->data, size));
  return image;
}

std::string ppm_bytes(const PpmImage& image) {
  return "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
         std::to_string(image.maxval) + "\n" + image.pixels;
}

std::variant<PpmImage, std::string> join_strips(std::span<const PpmImage> parts, std::span<const StripRows> rows) {
  if (parts.empty() || parts.size() != rows.size()) return std::string("no strips to join");
  StripJoin join;
  // What add() returns can be dropped: the join remembers its first error and take() gives it
  // back.
  for (std::size_t i = 0; i < parts.size(); ++i) join.add(parts[i], rows[i]);
  return join.take();
}

std::optional<std::string> StripJoin::add(const PpmImage& part, StripRows rows) {
  if (!error_.empty()) return error_;
  const std::string strip = "strip " + std::to_string(added_ + 1);
  if (added_ == 0) {
    joined_ = {part.width, part.height, part.maxval, {}};
    joined_.pixels.reserve(part.pixels.size());
  }
  ++added_;
  // next_ is the first row not yet joined, so a gap, an overlap or a strip out of order fails
  // here. After rows 1-64 only a strip starting at 65 fits.
  if (part.width != joined_.width || part.height != joined_.height || part.maxval != joined_.maxval)
    error_ = strip + " is not the size of the others";
  else if (rows.first != next_ || rows.last < rows.first || rows.last > part.height)
    error_ = strip + " does not follow the one before it";
  if (!error_.empty()) return error_;
  const std::size_t row = part.row_bytes();
  // The rows are read at their own place in the part, which must hold the pixels of the whole
  // height.
  joined_.pixels.append(part.pixels, static_cast<std::size_t>(rows.first - 1) * row,
                        static_cast<std::size_t>(rows.last - rows.first + 1) * row);
  next_ = rows.last + 1;
  return std::nullopt;
}

std::variant<PpmImage, std::string> StripJoin::take() {
  if (!error_.empty()) return error_;
  if (added_ == 0) return std::string("no strips to join");
  if (next_ != joined_.height + 1) return std::string("the strips do not cover the image");
  // The pixels are moved out, so this is the last call on a join.
  return std::move(joined_);
}

std::optional<std::string> StripCanvas::add(const PpmImage& part, StripRows rows) {
  if (picture_.width == 0) {
    picture_ = {part.width, part.height, part.maxval, std::string(part.pixels.size(), '\0')};
  } else if (part.width != picture_.width || part.height != picture_.height || part.maxval != picture_.maxval) {
    return std::string("the strip is not the size of the others");
  }
  if (rows.first < 1 || rows.last < rows.first || rows.last > part.height)
    return std::string("the strip's rows lie outside the image");
  const std::size_t row = part.row_bytes();
  const auto from = static_cast<std::size_t>(rows.first - 1) * row;
  const auto count = static_cast<std::size_t>(rows.last - rows.first + 1) * row;
  // Source and target ranges are the same, so the picture keeps its length, and a strip added
  // twice just overwrites its own rows.
  picture_.pixels.replace(from, count, part.pixels, from, count);
  return std::nullopt;
}

}  // namespace qd
