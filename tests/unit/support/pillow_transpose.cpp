/*
 * Converts test pictures to and from the plain file that the Pillow script reads and writes, then
 * runs that script once to get the upright version of every picture in every orientation. rgbaFile
 * and pictureOfFile are inverse encodings: a size line, then the raw pixel bytes. pillowTransposed
 * writes one such file per picture into the scratch folder and runs the interpreter with all the
 * paths. It then reads back eight outputs per input, named with the suffixes .1 to .8.
 */
#include "support/pillow_transpose.h"

#include <algorithm>
#include <cstdio>

#include "support/tool_runner.h"

std::vector<uint8_t> rgbaFile(const RgbaPicture& picture) {
  const std::string size = std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n";
  std::vector<uint8_t> bytes(size.begin(), size.end());
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  return bytes;
}

RgbaPicture pictureOfFile(const std::vector<uint8_t>& bytes) {
  RgbaPicture picture;
  const auto end = std::find(bytes.begin(), bytes.end(), '\n');
  // A missing newline, or a first line that does not yield two integers, gives an empty picture.
  // The bytes after the newline are taken as they stand, without checking their count against the
  // size.
  if (end == bytes.end() || std::sscanf(std::string(bytes.begin(), end).c_str(), "%d %d", &picture.width,
                                        &picture.height) != 2)
    return {};
  picture.pixels.assign(end + 1, bytes.end());
  return picture;
}

std::vector<std::vector<RgbaPicture>> pillowTransposed(const ScratchDir& dir, const std::vector<RgbaPicture>& pictures) {
  std::string command = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_exif_transpose.py'";
  std::vector<std::string> paths;
  for (const RgbaPicture& picture : pictures) {
    // Files are numbered by their place in the batch, so the third picture goes to transposed2 and
    // each output maps back to its input.
    paths.push_back(dir.file("transposed" + std::to_string(paths.size())));
    writeFile(paths.back(), rgbaFile(picture));
    command += " '" + paths.back() + "'";
  }
  run(command);
  std::vector<std::vector<RgbaPicture>> result;
  for (const std::string& path : paths) {
    result.emplace_back();
    for (int orientation = 1; orientation <= 8; ++orientation)
      result.back().push_back(pictureOfFile(readFile(path + "." + std::to_string(orientation))));
  }
  return result;
}

std::string difference(const RgbaPicture& ours, const RgbaPicture& reference) {
  // Sizes are compared first so that rowDifference only ever reads rows both pictures have.
  if (ours.width != reference.width || ours.height != reference.height)
    return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + ", Pillow's " +
           std::to_string(reference.width) + "x" + std::to_string(reference.height);
  for (int32_t y = 0; y < ours.height; ++y)
    if (std::string row = rowDifference(ours, reference, y, "Pillow"); !row.empty()) return row;
  return {};
}
