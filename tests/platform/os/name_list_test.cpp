// The list that holds a directory's names: every name comes back byte for byte, in byte
// order after the sort, whatever its length (inline heads, names in the arena, blocks of the
// arena filled to their end), and a moved list keeps them.
#include "platform/os/name_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qd::os {
namespace {

// Names of 1 to 255 bytes (16 and 17 on either side of the inline head), sharing long
// prefixes so that the sort must look past the heads, enough of the longest to fill several
// blocks of the arena; in shuffled order.
std::vector<std::string> sample_names() {
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    const std::size_t length = i % 3 == 0 ? 255 : static_cast<std::size_t>(1 + i % 254);
    std::string name = std::string(std::min<std::size_t>(length, 20), 'p') + std::to_string(i);
    name.resize(length, static_cast<char>('a' + i % 26));
    names.push_back(name);
  }
  names.push_back(std::string(16, 'p'));
  names.push_back(std::string(17, 'p'));
  names.push_back("\xff\xfe high bytes sort last");
  std::mt19937 random(3);
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

TEST(NameList, KeepsEveryNameAndSortsThemByTheirBytes) {
  const std::vector<std::string> names = sample_names();
  NameList list;
  for (const std::string& name : names) list.add(name);
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(list[i], names[i]) << "name " << i;

  list.sort();
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  NameList moved = std::move(list);
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(moved.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(moved[i], sorted[i]) << "place " << i;

  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.add("again");
  EXPECT_EQ(moved[0], "again");
}

}  // namespace
}  // namespace qd::os
