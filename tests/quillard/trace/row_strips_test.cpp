/*
 * Checks how an image is cut into horizontal strips that are traced apart and put back together. A
 * plan from plan_strips gives row ranges, counted from 1 with both ends included; partial() paints
 * an image for such a range, and join_strips or StripCanvas combines the parts by the same ranges.
 * Joining needs the whole set in order, while the canvas takes strips as they come. The last test
 * covers the PPM bytes that carry the images in and out.
 */
#include "quillard/trace/row_strips.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace qd {
namespace {

// Strips are made of whole blocks of 32 rows, and only the last may end inside a block. 200 rows
// make seven blocks, shared among four strips as 2, 2, 2 and 1, so the last strip has just rows
// 193 to 200. With fewer blocks than strips asked for, the plan is shorter, and a height of 0
// gives an empty plan.
TEST(RowStrips, PlannedOnTheRenderBlockGrid) {
  const struct {
    int height;
    int strips;
    std::vector<StripRows> plan;
  } cases[] = {
      {200, 4, {{1, 64}, {65, 128}, {129, 192}, {193, 200}}},
      {200, 1, {{1, 200}}},
      {60, 4, {{1, 32}, {33, 60}}},  // two blocks: two strips
      {32, 8, {{1, 32}}},
      {768, 3, {{1, 256}, {257, 512}, {513, 768}}},
      {0, 4, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(plan_strips(c.height, c.strips), c.plan) << c.height << " " << c.strips;
}

TEST(RowStrips, EveryPlanCoversTheImageInOrderFromBlockStarts) {
  for (int height = 1; height <= 300; ++height)
    for (int strips = 1; strips <= 64; ++strips) {
      const std::vector<StripRows> plan = plan_strips(height, strips);
      ASSERT_FALSE(plan.empty());
      ASSERT_LE(static_cast<int>(plan.size()), strips);
      // The row at which the coming strip has to start; a gap or an overlap between neighbours
      // shows up as a mismatch with it.
      int next = 1;
      for (const StripRows& s : plan) {
        ASSERT_EQ(s.first, next) << height << " " << strips;
        ASSERT_EQ((s.first - 1) % kRenderBlockRows, 0);
        ASSERT_GE(s.last, s.first);
        next = s.last + 1;
      }
      // One past the last strip's end, so the plan stops exactly at the bottom row.
      ASSERT_EQ(next, height + 1);
    }
}

// A partial render as POV-Ray writes it: the whole size, only its own rows filled (with the
// strip's number), the others black.
PpmImage partial(int width, int height, StripRows rows, char fill) {
  // Three bytes a pixel, one for each colour sample, as a maxval of 255 calls for.
  PpmImage image{width, height, 255, std::string(static_cast<std::size_t>(width * height * 3), '\0')};
  // Rows count from 1 and y from 0: strip {33, 40} fills y 32 to 39.
  for (int y = rows.first - 1; y < rows.last; ++y)
    image.pixels.replace(static_cast<std::size_t>(y * width * 3), static_cast<std::size_t>(width * 3),
                         static_cast<std::size_t>(width * 3), fill);
  return image;
}

TEST(RowStrips, JoinTakesEachStripsOwnRows) {
  const std::vector<StripRows> rows = plan_strips(70, 3);
  std::vector<PpmImage> parts;
  for (std::size_t i = 0; i < rows.size(); ++i) parts.push_back(partial(5, 70, rows[i], static_cast<char>('a' + i)));
  const auto joined = join_strips(parts, rows);
  ASSERT_TRUE(std::holds_alternative<PpmImage>(joined)) << std::get<std::string>(joined);
  // A row is 5 pixels of 3 bytes, so 15 bytes, and 70 rows split into strips of 32, 32 and 6.
  const std::string expected = std::string(32 * 15, 'a') + std::string(32 * 15, 'b') + std::string(6 * 15, 'c');
  EXPECT_EQ(std::get<PpmImage>(joined).pixels, expected);
}

// Each case breaks one condition of a join: equal sizes, ranges without a gap, ranges that reach
// the bottom row, and one part for each range. The refusal comes back as the string alternative of
// the result and counts strips from 1.
TEST(RowStrips, PartsThatDoNotFitAreRefused) {
  const std::vector<StripRows> rows = {{1, 32}, {33, 40}};
  const struct {
    std::vector<PpmImage> parts;
    std::vector<StripRows> rows;
    const char* why;
  } cases[] = {
      {{partial(4, 40, rows[0], 'a'), partial(5, 40, rows[1], 'b')}, rows, "strip 2 is not the size of the others"},
      {{partial(4, 40, rows[0], 'a'), partial(4, 40, rows[1], 'b')}, {{1, 32}, {34, 40}},
       "strip 2 does not follow the one before it"},
      {{partial(4, 40, rows[0], 'a')}, {{1, 32}}, "the strips do not cover the image"},
      {{partial(4, 40, rows[0], 'a')}, rows, "no strips to join"},
  };
  for (const auto& c : cases) {
    const auto joined = join_strips(c.parts, c.rows);
    ASSERT_TRUE(std::holds_alternative<std::string>(joined)) << c.why;
    EXPECT_EQ(std::get<std::string>(joined), c.why);
  }
}

// The canvas after strips land in every order, checked after each: the rows of the strips
// landed are theirs (a later strip's blank rows never cover them), the rest black; once all
// have landed it is the joined image.
TEST(RowStrips, CanvasShowsTheStripsLandedInAnyOrder) {
  const std::vector<StripRows> rows = plan_strips(100, 4);
  // The orders below are permutations of four fixed indexes into rows and parts, so another count
  // must stop the test here.
  ASSERT_EQ(rows.size(), 4u);
  std::vector<PpmImage> parts;
  for (std::size_t i = 0; i < rows.size(); ++i) parts.push_back(partial(3, 100, rows[i], static_cast<char>('a' + i)));
  const std::string joined = std::get<PpmImage>(join_strips(parts, rows)).pixels;
  std::vector<std::size_t> order = {0, 1, 2, 3};
  do {
    // A fresh canvas for each of the 24 orders, so nothing landed earlier can hide a mistake.
    StripCanvas canvas;
    std::vector<bool> landed(rows.size(), false);
    for (std::size_t i : order) {
      // add() returns the reason for a refusal, so an empty optional means that the strip was
      // taken.
      ASSERT_FALSE(canvas.add(parts[i], rows[i]));
      landed[i] = true;
      std::string expected;
      // The expected picture is built strip by strip from the top; a row is 3 pixels of 3 bytes,
      // hence the 9.
      for (std::size_t s = 0; s < rows.size(); ++s)
        expected.append(static_cast<std::size_t>((rows[s].last - rows[s].first + 1) * 9),
                        landed[s] ? static_cast<char>('a' + s) : '\0');
      const PpmImage& picture = canvas.picture();
      ASSERT_EQ(std::tie(picture.width, picture.height, picture.maxval), std::make_tuple(3, 100, 255));
      ASSERT_EQ(picture.pixels, expected) << "order " << order[0] << order[1] << order[2] << order[3];
    }
    EXPECT_EQ(canvas.picture().pixels, joined);
  } while (std::next_permutation(order.begin(), order.end()));
}

// The second case has the right width and height but two bytes a sample, so maxval has to agree as
// well. The row ranges fail by ending below row 40, by starting at row 0 and by ending before they
// start.
TEST(RowStrips, CanvasRefusesStripsThatDoNotFit) {
  const struct {
    PpmImage part;
    StripRows rows;
    const char* why;
  } cases[] = {
      {partial(4, 40, {33, 40}, 'b'), {33, 40}, "the strip is not the size of the others"},
      {PpmImage{3, 40, 65535, std::string(3 * 40 * 6, 'b')}, {33, 40}, "the strip is not the size of the others"},
      {partial(3, 40, {33, 40}, 'b'), {33, 41}, "the strip's rows lie outside the image"},
      {partial(3, 40, {33, 40}, 'b'), {0, 8}, "the strip's rows lie outside the image"},
      {partial(3, 40, {33, 40}, 'b'), {9, 8}, "the strip's rows lie outside the image"},
  };
  for (const auto& c : cases) {
    StripCanvas canvas;
    // The first strip sets the size that later ones are measured against.
    ASSERT_FALSE(canvas.add(partial(3, 40, {1, 32}, 'a'), {1, 32}));
    // If the strip is accepted, the text becomes "taken", which matches no reason and fails the
    // check.
    EXPECT_EQ(canvas.add(c.part, c.rows).value_or("taken"), c.why);
    EXPECT_EQ(canvas.picture().pixels, partial(3, 40, {1, 32}, 'a').pixels) << c.why << ": something of it was taken";
  }
}

TEST(RowStrips, PpmAsPovrayWritesItAndBack) {
  // Six bytes serve as two pixels of one byte a sample, or as one pixel of two bytes a sample.
  const std::string pixels = "\x01\x02\x03\x04\x05\x06";
  const auto read = read_ppm("P6\n# Software: POV-Ray v3.7.0.10\n2 1\n255\n" + pixels);
  ASSERT_TRUE(std::holds_alternative<PpmImage>(read));
  const PpmImage& image = std::get<PpmImage>(read);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.pixels, pixels);
  // Writing does not bring back the comment line, so the header differs from the one read while
  // the pixels stay the same.
  EXPECT_EQ(ppm_bytes(image), "P6\n2 1\n255\n" + pixels);
  const auto deep = read_ppm("P6 1 1 65535\n" + pixels);
  ASSERT_TRUE(std::holds_alternative<PpmImage>(deep));
  EXPECT_EQ(std::get<PpmImage>(deep).pixels, pixels);  // two bytes a sample

  // The cut-short image needs 2 x 2 x 3 = 12 bytes and has 6. 70000 is above the format's largest
  // maxval, 65535, and the last header lacks the blank that must end it before the pixels.
  const struct {
    std::string bytes;
    const char* why;
  } bad[] = {
      {"P3\n1 1\n255\n1 2 3", "not a binary PPM image"},
      {"P6\n2 2\n255\n" + pixels, "the PPM image is cut short"},
      {"P6\n1 1\n70000\n" + pixels, "not a binary PPM image"},
      {"P6\n1 1\n255", "not a binary PPM image"},
  };
  for (const auto& c : bad) {
    const auto r = read_ppm(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.why;
    EXPECT_EQ(std::get<std::string>(r), c.why);
  }
}

}  // namespace
}  // namespace qd
