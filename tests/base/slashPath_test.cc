/*
 * Runs CleanSlashPath over a table of paths, checking that dots and repeated slashes are resolved
 * from the text alone.
 */
#include "platform/base/slashPath.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// A ".." removes the element before it: "abc/../../x" loses abc and keeps the second ".." as
// "../x". Below a leading slash there is nothing to climb to, so "/../a" becomes "/a".
TEST(CleanSlashPathTest, LexicalCleaning) {
  const struct {
    const char* path;
    const char* clean;
  } kCases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"/interfaces/", "/interfaces"},
      {"/a//b///c", "/a/b/c"},
      {"a/./b/.", "a/b"},
      {"/a/b/../c", "/a/c"},
      {"/a/..", "/"},
      {"/../a", "/a"},
      {"/..", "/"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"../a/..", ".."},
      {"abc/../../x", "../x"},
      {"/interfaces/interface[name=eth0]/name", "/interfaces/interface[name=eth0]/name"},
      {"/a/b]/../c", "/a/c"},  // brackets mean nothing here
  };
  for (const auto& c : kCases) EXPECT_EQ(CleanSlashPath(c.path), c.clean) << c.path;
}

}  // namespace
}  // namespace base
