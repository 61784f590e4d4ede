#include "quillard/ray1.hpp"

namespace qd {

void Ray1::Tr_Cmd_Click() {}

}  // namespace qd
