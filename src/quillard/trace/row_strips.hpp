#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qd {

// POV-Ray renders in square blocks of this many pixels (its +BS default), laid from the first
// row it renders. A strip that starts on this grid renders every block as a whole render does.
inline constexpr int kRenderBlockRows = 32;

// One strip's rows, from 1, as POV-Ray's +SR and +ER name them (both included).
struct StripRows {
  int first = 1;
  int last = 1;
  bool operator==(const StripRows&) const = default;
};

// An image of `height` rows cut into at most `strips` strips that each start on the render
// block grid, as even as the blocks allow; fewer strips when there are fewer blocks.
std::vector<StripRows> plan_strips(int height, int strips, int block_rows = kRenderBlockRows);

// The words a strip adds after the words of the whole render, for an image in `format` (the
// +f letter, in lower case): its rows, from 1 with both ends included (+SR, +ER; 3.7 reads
// +ER1 as the whole height, which no strip of more than one block ends on), the block size
// of the plan (+BS), so that no settings file lays another grid, and a PPM written to `file`:
// at 8 bits a colour for Targa and BMP, which POV-Ray writes at 8 whatever the settings ask,
// else at the settings' bits, as a PNG or PPM of a single render has them.
std::vector<std::string> strip_words(StripRows rows, char format, const std::string& file,
                                     int block_rows = kRenderBlockRows);

// A binary PPM (P6) image: the format POV-Ray writes with +FP, read and written here without
// a library. `pixels` holds the rows top to bottom, 3 samples a pixel, 1 byte a sample
// (2 bytes, most significant first, when maxval is over 255).
struct PpmImage {
  int width = 0;
  int height = 0;
  int maxval = 255;
  std::string pixels;
  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * 3 * (maxval > 255 ? 2 : 1); }
};

// The image in `bytes`, or why it is not one.
std::variant<PpmImage, std::string> read_ppm(std::string_view bytes);
std::string ppm_bytes(const PpmImage& image);

// The one image made of each strip's own rows from its partial render (POV-Ray writes the
// whole size, its other rows blank); why not when the parts do not fit together.
std::variant<PpmImage, std::string> join_strips(std::span<const PpmImage> parts, std::span<const StripRows> rows);

// join_strips one strip at a time, top to bottom: each partial render is the whole image's
// size, so a join that held them all would need as many images' memory as there are strips.
class StripJoin {
 public:
  // Takes the rows of the next strip from its partial render; why not when it does not fit
  // the strips before it (then nothing more is taken).
  std::optional<std::string> add(const PpmImage& part, StripRows rows);
  // The joined image, or why not (a strip did not fit, or the strips do not cover it).
  std::variant<PpmImage, std::string> take();

 private:
  PpmImage joined_;
  int next_ = 1;
  std::size_t added_ = 0;
  std::string error_;
};

// The picture of a scene whose strips land in any order: each strip's rows taken from its
// partial render as it comes, the rows of the strips not yet landed left blank (black).
class StripCanvas {
 public:
  // Takes the rows of one strip from its partial render; why not when it is not the size of
  // the strips before it or its rows lie outside the image (then nothing is taken of it).
  std::optional<std::string> add(const PpmImage& part, StripRows rows);
  // The picture so far: empty (0 x 0) until a strip is taken.
  const PpmImage& picture() const { return picture_; }

 private:
  PpmImage picture_{0, 0, 255, {}};
};

}  // namespace qd
