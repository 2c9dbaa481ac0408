/*
 * Runs the Python script on the APNG, reading plays, width and height then one delay per frame
 * from its output, and cutting the file it writes into width x height x 4-byte canvases, one per
 * delay.
 */
#include "support/pillow_apng_compositor.h"

#include <sstream>

#include "support/scratch_dir.h"
#include "support/tool_runner.h"

ReferenceAnimation composeWithPillow(const std::string& path, PillowComposition composition) {
  ReferenceAnimation animation;
  ScratchDir dir;
  const std::string out = dir.file("canvases.rgba");
  const std::string mode = composition == PillowComposition::Pillow ? "pillow" : "rules";
  const std::string script = VEMLO_SOURCE_DIR "/tests/unit/support/pillow_apng_canvases.py";
  std::istringstream lines(outputOf("/usr/bin/python3 '" + script + "' " + mode + " '" + path + "' '" + out + "'"));
  // A missing or unreadable first line sets error and returns no frames.
  if (!(lines >> animation.plays >> animation.width >> animation.height)) {
    animation.error = "Pillow could not read " + path;
    return animation;
  }
  const std::vector<uint8_t> canvases = readFile(out);
  const size_t bytes = size_t(animation.width) * size_t(animation.height) * 4;
  // Each delay claims the next canvas; a short file sets error and keeps the frames already taken.
  for (int32_t delay = 0; lines >> delay;) {
    const size_t at = animation.canvases.size() * bytes;
    if (canvases.size() < at + bytes) {
      animation.error = "Pillow's canvases are short";
      return animation;
    }
    const auto start = canvases.begin() + long(at);
    animation.canvases.push_back({animation.width, animation.height, std::vector<uint8_t>(start, start + long(bytes))});
    animation.delays.push_back(delay);
  }
  return animation;
}
