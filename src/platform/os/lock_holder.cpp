#include "platform/os/lock_holder.hpp"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace qd::os {

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 2788 fd:01:1573151 0 EOF", the holder's
// process id before the file as major:minor:inode (the device numbers in hexadecimal). A
// waiter's line has "->" after the number and is not a holder.
std::optional<pid_t> lock_holder(const FileId& id) {
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> file)) continue;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    char end = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu%c", &major_number, &minor_number, &inode, &end) != 3) continue;
    if (makedev(major_number, minor_number) == id.device && inode == id.inode && pid > 0) return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

}  // namespace qd::os
