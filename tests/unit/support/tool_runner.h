// Running the built command-line tools from tests, and the files they read and write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command that starts a tool built into VEMLO_TOOLS_DIR, or empty outside
// ctest: its path, behind VEMLO_TOOLS_EMULATOR when a cross build sets one.
std::string toolPath(const std::string& name);
// The exit status of a shell command, its standard error discarded (−1 if it did not exit).
int exitStatusOf(const std::string& command);
// What a shell command writes to its standard output.
std::string outputOf(const std::string& command);
// Runs a shell command that makes a test's input, its output discarded, and
// fails the test unless it succeeds: the tools are a test requirement
// (scripts/setup installs them).
void run(const std::string& command);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
