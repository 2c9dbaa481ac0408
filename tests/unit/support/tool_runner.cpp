/*
 * Locates the built tools through environment variables, runs shell commands through std::system
 * or popen, and moves whole files to and from byte vectors.
 */
#include "support/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string toolPath(const std::string& name) {
  const char* dir = std::getenv("VEMLO_TOOLS_DIR");
  if (!dir) return std::string();
  const char* emulator = std::getenv("VEMLO_TOOLS_EMULATOR");
  const std::string path = std::string(dir) + "/" + name;
  return emulator && *emulator ? std::string(emulator) + " " + path : path;
}

int exitStatusOf(const std::string& command) {
  const int status = std::system((command + " 2>/dev/null").c_str());
  // A command ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string outputOf(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

// The parentheses make the redirect cover all of a compound command such as a && b.
void run(const std::string& command) { ASSERT_EQ(exitStatusOf("(" + command + ") >/dev/null"), 0) << command; }

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}
