/*
 * Opens both ends of a pseudo-terminal, the master being granted and unlocked before its partner
 * is opened by name. no_pseudo_terminal does this as a trial, turns the first failing step into
 * text and closes what it opened; open_pseudo_terminal hands both descriptors to the caller, who
 * must close them.
 */
#include "support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qd::test {

std::string no_pseudo_terminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::string("no pseudo-terminal can be opened: ") + std::strerror(errno);
  std::string reason;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    reason = std::string("no pseudo-terminal can be unlocked: ") + std::strerror(errno);
  } else if (const char* name = ptsname(master); name == nullptr) {
    reason = std::string("a pseudo-terminal has no name: ") + std::strerror(errno);
  } else if (const int slave = open(name, O_RDWR | O_NOCTTY); slave < 0) {
    reason = std::string("the terminal side of a pseudo-terminal cannot be opened: ") + std::strerror(errno);
  } else {
    close(slave);
  }
  // Comes after the reason is built, since close may change errno.
  close(master);
  return reason;
}

bool open_pseudo_terminal(int& user, int& program) {
  user = program = -1;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  // A failure at any step after the first ends here, as a missing name also gives -1.
  if (slave < 0) {
    close(master);
    return false;
  }
  user = master;
  program = slave;
  return true;
}

}  // namespace qd::test
