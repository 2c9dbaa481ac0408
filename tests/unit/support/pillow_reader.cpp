/*
 * Writes byte sets to scratch files and runs one Python process over all paths; for each path the
 * script leaves path.rgba or path.error, read back in order.
 */
#include "support/pillow_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scratch_dir.h"
#include "support/tool_runner.h"

std::vector<PillowReading> readBytesWithPillow(const std::vector<std::vector<uint8_t>>& files,
                                               const std::string& extension) {
  ScratchDir dir;
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    paths.push_back(dir.file("case" + std::to_string(i) + extension));
    writeFile(paths.back(), files[i]);
  }
  // Uses the default Refused mode; the scratch directory lasts until the outputs have been read.
  return readWithPillow(paths);
}

std::vector<PillowReading> readWithPillow(const std::vector<std::string>& paths, PillowCuts cuts) {
  std::string command = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_rgba.py' ";
  command += cuts == PillowCuts::RowsKept ? "truncated" : cuts == PillowCuts::Upright ? "upright" : "whole";
  for (const std::string& path : paths) {
    // Old outputs are removed first so that one left from an earlier run is never read as this
    // run's.
    std::remove((path + ".rgba").c_str());
    std::remove((path + ".error").c_str());
    command += " '" + path + "'";
  }
  run(command);
  std::vector<PillowReading> readings(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::vector<uint8_t> rgba = readFile(paths[i] + ".rgba");
    if (rgba.empty()) {
      const std::vector<uint8_t> error = readFile(paths[i] + ".error");
      readings[i].error = error.empty() ? "Pillow wrote nothing" : std::string(error.begin(), error.end());
      continue;
    }
    RgbaPicture& picture = readings[i].picture;
    // The .rgba file begins with a "width height" line, then the raw pixels.
    const size_t end = std::string(rgba.begin(), rgba.end()).find('\n');
    if (end == std::string::npos || std::sscanf(std::string(rgba.begin(), rgba.begin() + std::ptrdiff_t(end)).c_str(),
                                                "%d %d", &picture.width, &picture.height) != 2) {
      readings[i].error = "unreadable size line";
      continue;
    }
    picture.pixels.assign(rgba.begin() + std::ptrdiff_t(end + 1), rgba.end());
    // A wrong pixel count fails the test but the reading is still returned.
    EXPECT_EQ(picture.pixels.size(), size_t(picture.width) * size_t(picture.height) * 4) << paths[i];
  }
  return readings;
}
