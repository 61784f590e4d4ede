#include "platform/os/stderr_tail.hpp"

#include <vector>

namespace qd::os {
namespace {

std::string_view trim_blanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void StderrTail::append(std::string_view bytes) {
  if (bytes.size() >= kKeptBytes) {
    kept_.assign(bytes.substr(bytes.size() - kKeptBytes));
    return;
  }
  kept_.append(bytes);
  if (kept_.size() > kKeptBytes) kept_.erase(0, kept_.size() - kKeptBytes);
}

std::string StderrTail::text() const {
  std::vector<std::string_view> lines;  // last line first
  std::size_t total = 0;
  std::string_view rest(kept_);
  while (!rest.empty()) {
    const std::size_t end = rest.find_last_of("\r\n");
    const std::size_t start = end == std::string_view::npos ? 0 : end + 1;
    const std::string_view line = trim_blanks(rest.substr(start));
    rest = rest.substr(0, end == std::string_view::npos ? 0 : end);
    if (line.empty()) continue;
    if (lines.empty() && line.size() > kTextBytes) {
      return std::string(line.substr(line.size() - kTextBytes));
    }
    const std::size_t needed = line.size() + (lines.empty() ? 0 : 1);
    if (total + needed > kTextBytes) break;
    total += needed;
    lines.push_back(line);
  }
  std::string text;
  text.reserve(total);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!text.empty()) text.push_back('\n');
    text.append(*line);
  }
  return text;
}

}  // namespace qd::os
