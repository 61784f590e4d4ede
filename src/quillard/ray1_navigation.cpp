/*
 * Gives Ray1 two click handlers that do nothing when called.
 */
#include "quillard/ray1.hpp"

namespace qd {

void Ray1::B_Path_Cmd_Click() {}

void Ray1::B_Fil_Cmd_Click() {}

}  // namespace qd
