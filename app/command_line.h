// The command-line tail as an image path.
#pragma once

#include <string>

// The tail unchanged, except that one pair of double quotes enclosing all of it
// (as the shell passes a path with blanks) is taken off.
std::string pathFromCommandTail(const std::string& tail);
