#pragma once

#include <string>
#include <string_view>

namespace qd::tui {

// What a paste inserts into a one-line box: its first line, up to the first CR or LF, since
// such a box holds no line end. Control bytes other than the tab are dropped, as typing
// never inserts them.
std::string single_line_paste(std::string_view pasted);

// What a paste inserts into a text of many lines: each line end of the paste (CR LF, a lone
// LF or a lone CR) becomes `line_end`, the text's own; control bytes other than the tab are
// dropped.
std::string multi_line_paste(std::string_view pasted, std::string_view line_end);

}  // namespace qd::tui
