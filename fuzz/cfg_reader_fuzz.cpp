// QUILLARD.CFG's reader and writer, checked against the file's rules as its users know them
// (written here once, not taken from the code): the values each field's control accepts.
// On any bytes, the reader gives only such values. From the input the target also makes a
// panel whose every field stands somewhere from one below its lowest value to one above its
// highest: the writer must write it as twelve plain numbers, and the reader must give back
// exactly the values in range and nothing for the others, so a range that is off by one at
// either end in the code fails here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quillard/settings/settings.hpp"

namespace {

using qd::CfgReadResult;
using qd::PanelSettings;
using qd::fuzz::require;

// A field of the file and the values it may hold.
struct Rule {
  int PanelSettings::*panel;
  std::optional<int> CfgReadResult::*read;
  int lowest;
  int highest;
};

constexpr int kNoItem = -1;  // a list with no item chosen
// The panel's four lists hold 19 display cards, 4 palettes, 6 resolutions and 3 formats;
// its six check boxes are off or on; quality goes from 0 to 9; the anti-alias threshold from
// 0 to 10 tenths.
constexpr Rule kFileOrder[] = {
    {&PanelSettings::display, &CfgReadResult::display, kNoItem, 19 - 1},
    {&PanelSettings::palette, &CfgReadResult::palette, kNoItem, 4 - 1},
    {&PanelSettings::resolution, &CfgReadResult::resolution, kNoItem, 6 - 1},
    {&PanelSettings::format, &CfgReadResult::format, kNoItem, 3 - 1},
    {&PanelSettings::display_trace, &CfgReadResult::display_trace, 0, 1},
    {&PanelSettings::verbose, &CfgReadResult::verbose, 0, 1},
    {&PanelSettings::pause, &CfgReadResult::pause, 0, 1},
    {&PanelSettings::early_exit, &CfgReadResult::early_exit, 0, 1},
    {&PanelSettings::continue_trace, &CfgReadResult::continue_trace, 0, 1},
    {&PanelSettings::save_buffer, &CfgReadResult::save_buffer, 0, 1},
    {&PanelSettings::quality, &CfgReadResult::quality, 0, 9},
    {&PanelSettings::antialias, &CfgReadResult::antialias, 0, 10},
};

bool allows(const Rule& rule, int value) { return value >= rule.lowest && value <= rule.highest; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CfgReadResult read = qd::read_cfg(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const Rule& rule : kFileOrder) {
    const std::optional<int>& value = read.*rule.read;
    require(!value || allows(rule, *value), "the reader gave a value its control does not accept");
  }

  // The i-th byte picks field i's value from lowest - 1 to highest + 1.
  PanelSettings panel;
  std::string line;
  for (std::size_t i = 0; i < std::size(kFileOrder); ++i) {
    const Rule& rule = kFileOrder[i];
    const int choices = rule.highest - rule.lowest + 3;
    const int value = rule.lowest - 1 + (i < size ? data[i] % choices : 1);
    panel.*rule.panel = value;
    line += (i == 0 ? "" : ",") + std::to_string(value);
  }
  const std::string written = qd::format_cfg(panel);
  require(written == line + "\r\n", "the written file is not the twelve values, commas and CR LF");
  const CfgReadResult again = qd::read_cfg(written);
  for (const Rule& rule : kFileOrder) {
    const int value = panel.*rule.panel;
    const std::optional<int>& back = again.*rule.read;
    if (allows(rule, value)) {
      require(back && *back == value, "a value its control accepts does not read back");
    } else {
      require(!back, "a value its control does not accept was read");
    }
  }
  return 0;
}
