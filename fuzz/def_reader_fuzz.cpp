// POVRAY.DEF's reader on any bytes, and its writer on any two directories. The input is the
// file for the reader; split at its first CR it gives the two directories for the writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/text/text_rules.hpp"
#include "quillard/settings/settings.hpp"

namespace {

using qd::fuzz::require;

// The panel's text box shows the last 15 characters of a longer directory (bytes, as the
// fuzzer runs in the C locale).
constexpr long kShownCharacters = 15;

void check_directory(const qd::DefDirectory& directory) {
  require(directory.full.find('\0') == std::string::npos, "a directory holds a NUL");
  require(directory.shown == qd::text::right(directory.full, kShownCharacters),
          "the shown directory is not the last characters of the full one");
}

// A directory the file can carry: the reader's line ends at a CR or an LF, and drops NULs.
bool carried_whole(std::string_view directory) {
  return directory.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void check_round_trip(std::string_view include, std::string_view image) {
  const qd::DefReadResult read = qd::read_def(qd::format_def(include, image));
  // Leading blanks are not written and trailing ones are not read.
  if (!carried_whole(include)) return;
  require(read.include.full == qd::text::trim(include), "the include directory changed");
  if (carried_whole(image)) require(read.image.full == qd::text::trim(image), "the image directory changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qd::DefReadResult read = qd::read_def(bytes);
  check_directory(read.include);
  check_directory(read.image);

  const std::size_t cr = bytes.find('\r');
  const std::string_view include = bytes.substr(0, cr);
  std::string_view image = cr == std::string_view::npos ? std::string_view() : bytes.substr(cr + 1);
  if (image.starts_with('\n')) image.remove_prefix(1);
  check_round_trip(include, image.substr(0, image.find('\r')));
  return 0;
}
