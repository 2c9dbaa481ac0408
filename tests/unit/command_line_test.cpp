/*
 * Checks pathFromCommandTail: a tail enclosed by exactly one pair of quotes loses them, and
 * anything else, including a lone quote, an unclosed quote or two quoted words, comes back
 * unchanged.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, OnlyOneEnclosingPairOfQuotesIsTakenOff) {
  struct Case {
    const char *tail, *path;
  } cases[] = {
      {"", ""},
      {"C:\\pictures\\a.jpg", "C:\\pictures\\a.jpg"},
      {"\"Z:\\tmp\\a b.jpg\"", "Z:\\tmp\\a b.jpg"},
      {"\"\"", ""},
      {"\"", "\""},
      {"\"a\" \"b\"", "\"a\" \"b\""},  // two quoted words are not one enclosed path
      {"a \"b\"", "a \"b\""},
      {"\"a", "\"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathFromCommandTail(c.tail), c.path) << c.tail;
}
