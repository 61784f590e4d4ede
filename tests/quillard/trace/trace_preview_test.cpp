/*
 * Checks how a POV-Ray command line is turned into the name of the image it produces and into a
 * one-line heading. Both functions read the command's words, so literal word lists are enough and
 * no render is started.
 */
#include "quillard/trace/trace_preview.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/locale_scope.hpp"

namespace qd {
namespace {

using Words = std::vector<std::string>;

TEST(TracePreviewTest, ImageIsNamedAsPovray37NamesIt) {
  struct Case {
    Words words;
    const char* image;
  } cases[] = {
      {{"povray", "-iCHESS.POV", "-oCHESS.tga", "-d", "+ft"}, "CHESS.tga"},
      {{"povray", "-iCHESS.POV", "-oCHESS.TGA", "+ft"}, "CHESS.TGA.tga"},  // the case counts
      {{"povray", "-ia.pov", "-oa.tga", "+fn"}, "a.tga.png"},
      {{"povray", "-ia.pov", "-oa", "+fn"}, "a.png"},
      {{"povray", "-ia.pov", "-oa", "+fC"}, "a.tga"},
      {{"povray", "-ia.pov", "-oa.b", "+fp"}, "a.b.ppm"},
      {{"povray", "-ia.pov", "-oa", "+fj"}, "a.jpg"},
      {{"povray", "-ia.pov", "-oa", "+fb"}, "a.bmp"},
      {{"povray", "-ia.pov", "-oa", "+fh"}, "a.hdr"},
      {{"povray", "-ia.pov", "-oa", "+fe"}, "a.exr"},
      // A work file too short for its output name leaves the extension alone: the scene's name.
      {{"povray", "-ia.p", "-o.tga", "+ft"}, "a.tga"},
      {{"povray", "-imy dir/my scene.pov", "-o", "+ft"}, "my scene.tga"},
      {{"povray", "-imy scene.pov", "-omy scene.tga", "+ft"}, "my scene.tga"},
  };
  // The third word is the -o option, which tells the rows apart when one fails, so each row needs
  // at least three words.
  for (const Case& c : cases) EXPECT_EQ(image_file_of(c.words), c.image) << c.words[2];
}

TEST(TracePreviewTest, HeadingNamesSceneSizeAndTimeInPrintableBytes) {
  const Words words{"povray", "-iCHESS.POV", "-oCHESS.tga", "-d", "+ft", "+w320", "+h200", "+q9"};
  EXPECT_EQ(preview_heading("CHESS.POV", words, 2.04), "CHESS.POV  320 x 200  rendered in 2.0 s");
  // ESC and BEL could drive a terminal, \xc3\xa9 is one valid UTF-8 character, and \x9b is a stray
  // byte in UTF-8.
  const char* hostile = "a\x1b]2;x\x07\xc3\xa9\x9b.pov";
  {
    // The locale must be set before the call: here the two-byte character survives and the stray
    // byte becomes one question mark.
    const test::LocaleScope utf8(true);
    EXPECT_EQ(preview_heading(hostile, words, 0.25), "a?]2;x?\xc3\xa9?.pov  320 x 200  rendered in 0.2 s");
  }
  const test::LocaleScope bytes(false);
  // Outside UTF-8 each high byte is replaced by itself, so BEL and three bytes give four question
  // marks.
  EXPECT_EQ(preview_heading(hostile, words, 0.25), "a?]2;x????.pov  320 x 200  rendered in 0.2 s");
  // Without +w and +h the size is left out, and times over a minute stay in seconds.
  EXPECT_EQ(preview_heading("a.pov", Words{"povray", "-ia.pov"}, 61.0), "a.pov  rendered in 61.0 s");
}

}  // namespace
}  // namespace qd
