/*
 * Turns the command-line tail into an image path.
 */
#include "app/command_line.h"

std::string pathFromCommandTail(const std::string& tail) {
  // A quote inside the tail, as in "a" "b", leaves the whole tail as it is.
  const bool enclosed = tail.size() >= 2 && tail.front() == '"' && tail.back() == '"' &&
                        tail.find('"', 1) == tail.size() - 1;
  return enclosed ? tail.substr(1, tail.size() - 2) : tail;
}
