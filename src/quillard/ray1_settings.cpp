#include "quillard/ray1.hpp"

namespace qd {

// Reading POVRAY.DEF and QUILLARD.CFG at load, and Write .CFG.
void Ray1::read_settings_files() {}

void Ray1::Wr_Cfg_Cmd_Click() {}

}  // namespace qd
