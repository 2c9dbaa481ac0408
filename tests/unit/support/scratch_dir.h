// A directory of its own for each test that writes files, removed with
// everything in it when the test ends.
#pragma once

#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The path of `name` inside the directory.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};
