// imgdump frames FILE OUTDIR [COUNT]
#include <cstdio>
#include <cstring>
#include <string>

#include "command_support.h"
#include "commands.h"
#include "image/animation/animation_clock.h"
#include "image/animation/animation_loader.h"
#include "image/decode/file_bytes.h"
#include "image/decode/picture_format.h"

namespace {

// A picture as a canvas is: 24 bits and an alpha plane, opaque where the
// picture has no alpha of its own.
RasterImageOwner asCanvas(const RasterImage& picture) {
  const int32_t width = picture.header.biWidth, height = picture.height;
  // Passing true gives the canvas the alpha plane the loop fills through alphaRow; a failed
  // allocation returns null.
  RasterImageOwner canvas(newPicture(width, height, 24, true));
  if (!canvas) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = canvas->rows[y];
    uint8_t* alpha = alphaRow(canvas.get(), y);
    const uint8_t* in = picture.rows[y];
    for (int32_t x = 0; x < width; ++x) {
      // An 8-bit picture is expanded through its colour table; any other depth is copied three
      // bytes a pixel, so it must already be 24-bit.
      if (picture.header.biBitCount == 8) {
        const RGBQUAD& c = picture.colours[in[x]];
        out[3 * x] = c.rgbBlue, out[3 * x + 1] = c.rgbGreen, out[3 * x + 2] = c.rgbRed;
      } else {
        std::memcpy(out + 3 * x, in + 3 * x, 3);
      }
      alpha[x] = picture.alpha ? alphaRow(&picture, y)[x] : 255;
    }
  }
  return canvas;
}

int writeFrame(const RasterImage& canvas, const std::string& folder, size_t index, int32_t shownFor) {
  char name[32];
  // The index is padded to four digits, so frame 7 becomes /frame-0007.bmp; the leading slash
  // joins the name to the folder.
  std::snprintf(name, sizeof name, "/frame-%04zu.bmp", index);
  if (writeBmpOrSay(canvas, (folder + name).c_str()) != kExitSuccess) return kExitFailure;
  // The line is printed only after the file has been written.
  std::printf("%zu %d\n", index, shownFor);
  return kExitSuccess;
}

int writeStill(const char* path, const std::string& folder) {
  RasterImageOwner still(loadPictureOrSay(path));
  if (!still) return kExitFailure;
  RasterImageOwner canvas = asCanvas(*still);
  if (!canvas) return kExitFailure;
  return writeFrame(*canvas, folder, 0, 0);
}

}  // namespace

int runFramesCommand(int argumentCount, char** arguments) {
  int count = 0;
  // count stays 0 when COUNT is absent, which means every frame; a COUNT that is given must parse
  // and be at least 1.
  if (argumentCount < 2 || argumentCount > 3 || (argumentCount == 3 && (!parseFactor(arguments[2], count) || count < 1)))
    return kExitUsage;
  const char* path = arguments[0];
  const std::string folder = arguments[1];
  size_t size = 0;
  FileBytes bytes = readFileBytes(path, size);
  if (!bytes) {
    std::fprintf(stderr, "imgdump: cannot load %s\n", path);
    return kExitFailure;
  }
  const std::unique_ptr<FrameSource> animation = openAnimation(pictureFormatOf(bytes.get(), size), bytes, size);
  // No animation source exists for these bytes, so the file is loaded again as a still and written
  // as frame 0, shown for 0.
  if (!animation) return writeStill(path, folder);
  // The loop ends at COUNT, at End, or at a damaged frame; the frames written before a damaged one
  // stay, and the status is still success.
  for (size_t index = 0; count == 0 || index < size_t(count); ++index) {
    const FrameStep step = animation->next();
    if (step == FrameStep::End) break;
    if (step == FrameStep::Damaged) {
      std::fprintf(stderr, "imgdump: the animation ends at frame %zu, which is damaged\n", index);
      break;
    }
    // A failed write returns at once, leaving the earlier frames on disk.
    if (writeFrame(animation->canvas(), folder, index, playedDelay(animation->delay())) != kExitSuccess)
      return kExitFailure;
  }
  return kExitSuccess;
}
