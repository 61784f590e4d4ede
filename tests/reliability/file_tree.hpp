#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace qd::test {

// One entry of a directory tree: its kind ('f' file, 'd' directory, 'l' symbolic link,
// 'p' FIFO), permission bits, owner, and a file's bytes or a link's target.
struct TreeEntry {
  char kind = '?';
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string content;

  bool operator==(const TreeEntry&) const = default;
};

using Tree = std::map<std::string, TreeEntry>;

// Every entry under `root`, by its path relative to `root`; links are not followed.
inline Tree snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat info {};
    if (lstat(it->path().c_str(), &info) != 0) continue;
    TreeEntry entry{'?', info.st_mode & 07777, info.st_uid, info.st_gid, {}};
    if (S_ISREG(info.st_mode)) {
      entry.kind = 'f';
      std::ifstream in(it->path(), std::ios::binary);
      entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISDIR(info.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISLNK(info.st_mode)) {
      entry.kind = 'l';
      entry.content = fs::read_symlink(it->path(), ec).string();
    } else if (S_ISFIFO(info.st_mode)) {
      entry.kind = 'p';
    }
    tree[it->path().lexically_relative(root).string()] = entry;
  }
  return tree;
}

inline std::string describe(const TreeEntry& e) {
  std::ostringstream out;
  out << e.kind << " " << std::oct << e.mode << std::dec << " " << e.uid << ":" << e.gid << " \"";
  for (unsigned char c : e.content) {
    if (c >= 32 && c < 127) out << c;
    else out << "\\x" << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  }
  out << "\"";
  return out.str();
}

// The entries that differ between two trees, one line each; empty when they are the same.
inline std::string differences(const Tree& expected, const Tree& actual) {
  std::string out;
  for (const auto& [path, entry] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) out += path + ": missing, expected " + describe(entry) + "\n";
    else if (!(found->second == entry))
      out += path + ": " + describe(found->second) + ", expected " + describe(entry) + "\n";
  }
  for (const auto& [path, entry] : actual)
    if (!expected.count(path)) out += path + ": not expected, " + describe(entry) + "\n";
  return out;
}

}  // namespace qd::test
