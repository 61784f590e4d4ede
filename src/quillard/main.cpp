#include <clocale>
#include <cstdio>

#include "platform/terminal/ncurses_terminal.hpp"
#include "quillard/ray.hpp"
#include "quillard/ray1.hpp"

int main() {
  std::setlocale(LC_ALL, "");
  auto opened = qd::term::NcursesTerminal::open();
  if (!opened.terminal) {
    std::fprintf(stderr, "quillard: %s\n", opened.error.c_str());
    return 1;
  }
  qd::Quillard program(*opened.terminal);
  program.show<qd::Ray1>();
  return program.run();
}
