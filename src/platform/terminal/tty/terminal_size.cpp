#include "platform/terminal/tty/terminal_size.hpp"

#include <sys/ioctl.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace qd::term {
namespace {

// Wider or taller than any terminal, and small enough that a grid of it is no burden.
constexpr int kMostCells = 9999;

// A whole positive number and nothing else, or 0.
int size_from_text(const char* text) {
  if (text == nullptr) return 0;
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && value > 0 && value <= kMostCells ? value : 0;
}

int first_set(int kernel, const char* environment, int terminfo, int fallback) {
  if (kernel > 0) return kernel;
  if (const int from_environment = size_from_text(environment)) return from_environment;
  return terminfo > 0 && terminfo <= kMostCells ? terminfo : fallback;
}

}  // namespace

Size choose_terminal_size(Size kernel, const char* columns, const char* lines, Size terminfo) {
  return {first_set(kernel.width, columns, terminfo.width, 80), first_set(kernel.height, lines, terminfo.height, 24)};
}

Size terminal_size(int fd, Size terminfo) {
  winsize size{};
  Size kernel;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0) kernel = {size.ws_col, size.ws_row};
  return choose_terminal_size(kernel, std::getenv("COLUMNS"), std::getenv("LINES"), terminfo);
}

}  // namespace qd::term
