/*
 * Makes a unique /tmp directory with mkdtemp, keeps an empty path on failure, and removes its
 * whole tree on destruction, ignoring errors.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/vemlo-test-XXXXXX";
  path_ = mkdtemp(pattern) ? pattern : "";
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const { return path_ + "/" + name; }
