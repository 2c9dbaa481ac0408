/*
 * Builds a reference animation with giflib for the animation tests. It reads from memory through a
 * callback, slurps every frame, drops a trailing frame giflib could not finish, and takes the play
 * count from a NETSCAPE2.0 extension. Each frame is painted as RGBA onto one running canvas, and
 * the canvas is copied before the frame's disposal is applied.
 */
#include "support/giflib_compositor.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The bytes are not owned and must outlive the giflib handle.
struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  // Clamps the read at the end of the bytes, so a short count tells giflib the data ran out.
  const size_t count = std::min(size_t(length), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, count);
  reader->at += count;
  return int(count);
}

struct GifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The NETSCAPE2.0 application extension among blocks, as plays; 0 when absent.
bool findLoopCount(const ExtensionBlock* blocks, int count, uint32_t& plays) {
  // Stops one block early because the loop data is the block after the application block.
  for (int i = 0; i + 1 < count; ++i) {
    if (blocks[i].Function != APPLICATION_EXT_FUNC_CODE || blocks[i].ByteCount != 11 ||
        std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) != 0)
      continue;
    const ExtensionBlock& data = blocks[i + 1];
    // The data must be sub-block 1 with at least 3 bytes: the id and a little-endian 16-bit count.
    if (data.Function != CONTINUE_EXT_FUNC_CODE || data.ByteCount < 3 || data.Bytes[0] != 1) continue;
    const uint32_t loops = uint32_t(data.Bytes[1]) | uint32_t(data.Bytes[2]) << 8;
    // The stored count is repeats after the first play, so 0 stays 0 (endless) and 2 becomes 3
    // plays.
    plays = loops == 0 ? 0 : loops + 1;
    return true;
  }
  return false;
}

}  // namespace

ReferenceAnimation composeWithGiflib(const std::vector<uint8_t>& bytes) {
  ReferenceAnimation animation;
  MemoryReader reader{&bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&reader, readFromMemory, &error));
  if (!gif) {
    animation.error = "giflib cannot open the file";
    return animation;
  }
  // DGifSlurp may fail partway, and the images it read stay in SavedImages.
  const bool whole = DGifSlurp(gif.get()) == GIF_OK;
  // giflib moves a frame's extensions onto it only after its last row: a
  // frame of a file it could not finish is whole when it has them (every
  // frame of these tests has a graphic control extension).
  int frames = gif->ImageCount;
  if (!whole && frames > 0 && gif->SavedImages[frames - 1].ExtensionBlockCount == 0) --frames;

  animation.width = gif->SWidth;
  animation.height = gif->SHeight;
  // A file with no NETSCAPE2.0 extension plays once.
  animation.plays = 1;
  for (int i = 0; i < frames; ++i)
    if (findLoopCount(gif->SavedImages[i].ExtensionBlocks, gif->SavedImages[i].ExtensionBlockCount, animation.plays))
      break;

  const int32_t width = animation.width, height = animation.height;
  RgbaPicture canvas{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0)};
  for (int i = 0; i < frames; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& place = image.ImageDesc;
    // These defaults remain when a frame has no graphic control extension.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    const ColorMapObject* colours = place.ColorMap ? place.ColorMap : gif->SColorMap;
    // Kept for DISPOSE_PREVIOUS, which restores the canvas as it was before this frame.
    const RgbaPicture before = canvas;
    for (int y = 0; y < place.Height; ++y) {
      for (int x = 0; x < place.Width; ++x) {
        const int canvasX = place.Left + x, canvasY = place.Top + y;
        const int index = image.RasterBits[size_t(y) * size_t(place.Width) + size_t(x)];
        // Pixels beyond the screen's right or bottom edge are clipped, and transparent ones leave
        // the canvas unchanged.
        if (canvasX >= width || canvasY >= height || index == control.TransparentColor) continue;
        // An index past the colour map paints opaque black.
        const GifColorType colour = index < colours->ColorCount ? colours->Colors[index] : GifColorType{0, 0, 0};
        uint8_t* pixel = canvas.pixels.data() + (size_t(canvasY) * size_t(width) + size_t(canvasX)) * 4;
        pixel[0] = colour.Red, pixel[1] = colour.Green, pixel[2] = colour.Blue, pixel[3] = 255;
      }
    }
    // The canvas is saved after painting but before disposal, so each entry is what that frame
    // shows.
    animation.canvases.push_back(canvas);
    // GIF delays are in hundredths of a second: 10 becomes 100 milliseconds.
    animation.delays.push_back(control.DelayTime * 10);
    if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
      // Background disposal clears the frame's rectangle, clipped to the screen, to fully
      // transparent zeros.
      for (int y = place.Top; y < std::min(place.Top + place.Height, height); ++y)
        for (int x = place.Left; x < std::min(place.Left + place.Width, width); ++x)
          std::memset(canvas.pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, 0, 4);
    }
  }
  return animation;
}
