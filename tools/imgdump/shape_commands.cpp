// imgdump mask|region|contours: the shaping of a picture, as a window would
// shape it at full size or reduced at --reduce N.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "command_support.h"
#include "commands.h"
#include "load_picture.h"
#include "shape/pixel_region.h"
#include "shape/wregion.h"

namespace {

// What parseArguments fills in; reduceFactor and outline keep their defaults when the option is
// absent.
struct ShapeArguments {
  const char* input = nullptr;
  const char* output = nullptr;
  int reduceFactor = 0;  // 0: full size
  bool outline = false;
};

// IN OUT [--reduce N] [--outline, where allowed]; false on anything else.
bool parseArguments(int argumentCount, char** arguments, bool outlineAllowed, ShapeArguments& parsed) {
  if (argumentCount < 2) return false;
  parsed.input = arguments[0];
  parsed.output = arguments[1];
  for (int i = 2; i < argumentCount; ++i) {
    // When --reduce is the last argument it has no value, so it falls through to the final branch
    // and is refused.
    if (std::strcmp(arguments[i], "--reduce") == 0 && i + 1 < argumentCount) {
      if (!parseFactor(arguments[++i], parsed.reduceFactor)) return false;
      // Only factors 1 through 64 are accepted here, so 0 can never be given and still means full
      // size.
      if (parsed.reduceFactor < 1 || parsed.reduceFactor > 64) return false;
    } else if (outlineAllowed && std::strcmp(arguments[i], "--outline") == 0) {
      parsed.outline = true;
    } else {
      return false;
    }
  }
  return true;
}

// Loads the picture (reduced when asked) and makes its mask in shape.
int makeMaskFor(const ShapeArguments& arguments, WRegion& shape) {
  RasterImage* picture = loadViewOrSay(arguments.input);
  // reducePicture frees the loaded picture even when reduction fails, so a null result is simply
  // reported and then ends the command below.
  if (picture && arguments.reduceFactor) {
    picture = reducePicture(picture, arguments.reduceFactor);
    if (!picture) std::fprintf(stderr, "imgdump: cannot reduce %s\n", arguments.input);
  }
  if (!picture) return kExitFailure;
  // Success is judged from shape.mask after the call, not from a return value; the picture is
  // freed either way.
  shape.makeMask(picture);
  freeRasterImage(picture);
  if (!shape.mask) {
    std::fprintf(stderr, "imgdump: no mask for %s\n", arguments.input);
    return kExitFailure;
  }
  return kExitSuccess;
}

// "none", or "region W H" and one line per row with pixels: "y: x0-x1 …".
bool writeRegionText(const PixelRegion* region, const RasterImage& mask, const char* path) {
  // The stream is checked only at the end, so failing to open the file or to write to it both
  // return false.
  std::ofstream out(path);
  if (!region) {
    out << "none\n";
  } else {
    // The dimensions come from the mask, which is the reduced size when --reduce was given.
    out << "region " << mask.header.biWidth << ' ' << mask.height << '\n';
    // Rows from top to bottom are visited, and rows with no spans print nothing.
    for (int32_t y = region->top(); y < region->bottom(); ++y) {
      const auto& spans = region->row(y);
      if (spans.empty()) continue;
      out << y << ':';
      for (const PixelSpan& span : spans) out << ' ' << span.left << '-' << span.right;
      out << '\n';
    }
  }
  return bool(out);
}

}  // namespace

int runMaskCommand(int argumentCount, char** arguments) {
  ShapeArguments parsed;
  if (!parseArguments(argumentCount, arguments, false, parsed)) return kExitUsage;
  WRegion shape;
  const int status = makeMaskFor(parsed, shape);
  // The mask is written only when it was made; otherwise makeMaskFor's status, already reported,
  // is returned.
  return status != kExitSuccess ? status : writeBmpOrSay(*shape.mask, parsed.output);
}

int runRegionCommand(int argumentCount, char** arguments) {
  ShapeArguments parsed;
  if (!parseArguments(argumentCount, arguments, true, parsed)) return kExitUsage;
  WRegion shape;
  const int status = makeMaskFor(parsed, shape);
  if (status != kExitSuccess) return status;
  // --outline picks the outline region; by default the tree region is built.
  if (parsed.outline) shape.buildOutlineRegion();
  else shape.buildTreeRegion();
  // A null region is written as "none" rather than treated as a failure.
  if (writeRegionText(shape.region, *shape.mask, parsed.output)) return kExitSuccess;
  std::fprintf(stderr, "imgdump: cannot write %s\n", parsed.output);
  return kExitFailure;
}

int runContoursCommand(int argumentCount, char** arguments) {
  ShapeArguments parsed;
  if (!parseArguments(argumentCount, arguments, false, parsed)) return kExitUsage;
  WRegion shape;
  const int status = makeMaskFor(parsed, shape);
  if (status != kExitSuccess) return status;
  shape.buildTreeRegion();
  // The file written is shape.mask after paintContours has run on it, following buildTreeRegion.
  shape.paintContours();
  return writeBmpOrSay(*shape.mask, parsed.output);
}
