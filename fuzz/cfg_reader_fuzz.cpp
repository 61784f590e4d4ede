// QUILLARD.CFG's reader on any bytes: every value it gives is one its control accepts, and
// what the panel would write from those values reads back the same, field by field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quillard/settings.hpp"

namespace {

using qd::CfgReadResult;
using qd::PanelSettings;
using qd::fuzz::require;

struct Field {
  int PanelSettings::*value;
  std::optional<int> CfgReadResult::*read;
  int minimum;
  int maximum;
};

// The fields in file order with the ranges of their controls.
constexpr std::array<Field, 12> kFields{{
    {&PanelSettings::display, &CfgReadResult::display, -1, 18},
    {&PanelSettings::palette, &CfgReadResult::palette, -1, 3},
    {&PanelSettings::resolution, &CfgReadResult::resolution, -1, 5},
    {&PanelSettings::format, &CfgReadResult::format, -1, 2},
    {&PanelSettings::display_trace, &CfgReadResult::display_trace, 0, 1},
    {&PanelSettings::verbose, &CfgReadResult::verbose, 0, 1},
    {&PanelSettings::pause, &CfgReadResult::pause, 0, 1},
    {&PanelSettings::early_exit, &CfgReadResult::early_exit, 0, 1},
    {&PanelSettings::continue_trace, &CfgReadResult::continue_trace, 0, 1},
    {&PanelSettings::save_buffer, &CfgReadResult::save_buffer, 0, 1},
    {&PanelSettings::quality, &CfgReadResult::quality, 0, 9},
    {&PanelSettings::antialias, &CfgReadResult::antialias, 0, 10},
}};

// Twelve signed integers separated by commas, no blanks, then CR LF.
bool is_cfg_line(std::string_view line) {
  if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") return false;
  line.remove_suffix(2);
  int numbers = 0;
  std::size_t i = 0;
  while (true) {
    if (i < line.size() && line[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return false;
    ++numbers;
    if (i == line.size()) return numbers == 12;
    if (line[i++] != ',') return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CfgReadResult read = qd::read_cfg(std::string_view(reinterpret_cast<const char*>(data), size));
  PanelSettings panel;
  for (const Field& field : kFields) {
    const std::optional<int>& value = read.*field.read;
    if (!value) continue;
    require(*value >= field.minimum && *value <= field.maximum, "a value outside its control's range");
    panel.*field.value = *value;
  }
  const std::string written = qd::format_cfg(panel);
  require(is_cfg_line(written), "the written line is not twelve numbers and CR LF");
  const CfgReadResult again = qd::read_cfg(written);
  for (const Field& field : kFields) {
    require((again.*field.read).has_value() && *(again.*field.read) == panel.*field.value,
            "a written value does not read back");
  }
  return 0;
}
