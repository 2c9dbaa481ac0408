/*
 * Opens a picture file and decides whether its window gets a still picture or an animation player.
 * Formats that cannot animate are loaded straight from the open file. GIF, PNG and WebP are read
 * whole into memory and offered to the matching frame source. When no source accepts them, the
 * same bytes are decoded as a still. A source that accepts them takes the bytes, and the player
 * gets the orientation and colour conversion read from them.
 */
#include "image/animation/animation_loader.h"

#include <cstdio>
#include <new>

#include "image/animation/apng_frame_source.h"
#include "image/animation/gif_frame_source.h"
#include "image/animation/webp_frame_source.h"
#include "image/decode/picture_loader.h"
#include "image/decode/png_loader.h"
#include "image/decode/webp_metadata.h"

namespace {

// What the file says of its frames' orientation and colours.  GIF says
// nothing; a damaged profile is passed over as for a still picture.
PictureMetadata animationMetadata(PictureFormat format, const uint8_t* data, size_t size) {
  PictureMetadata metadata;
  if (format == PictureFormat::Png) readPngMetadata(data, size, metadata);
  if (format == PictureFormat::Webp) readWebpMetadata(data, size, metadata);
  return metadata;
}

std::unique_ptr<AnimationPlayer> playerFor(std::unique_ptr<FrameSource> source, const PictureMetadata& metadata,
                                           const DisplayColour& display) {
  // A conversion that cannot be prepared, or finds no memory, is dropped, and the frames are then
  // shown unconverted.
  std::unique_ptr<ColourConversion> colour(new (std::nothrow) ColourConversion);
  if (colour && !colour->prepare(metadata.colour, display)) colour.reset();
  std::unique_ptr<AnimationFrames> frames(
      new (std::nothrow) AnimationFrames(std::move(source), metadata.orientation, std::move(colour)));
  if (!frames) return nullptr;
  return std::unique_ptr<AnimationPlayer>(new (std::nothrow) AnimationPlayer(std::move(frames)));
}

}  // namespace

std::unique_ptr<FrameSource> openAnimation(PictureFormat format, FileBytes& bytes, size_t size) {
  switch (format) {
    case PictureFormat::Gif: return openGifAnimation(bytes, size);
    case PictureFormat::Png: return openApngAnimation(bytes, size);
    case PictureFormat::Webp: return openWebpAnimation(bytes, size);
    default: return nullptr;
  }
}

WindowPicture loadWindowPicture(const char* path, const DisplayColour& display) {
  WindowPicture picture;
  PictureFormat format;
  std::FILE* file = openPictureFile(path, format);
  if (!file) return picture;
  const bool mayAnimate = format == PictureFormat::Gif || format == PictureFormat::Png || format == PictureFormat::Webp;
  if (!mayAnimate) {
    // loadOpenedPicture reads from the open stream, which is closed only after it returns.
    picture.still.reset(loadOpenedPicture(file, format, path, &display));
    std::fclose(file);
    return picture;
  }
  size_t size = 0;
  FileBytes bytes = readStreamBytes(file, size);
  std::fclose(file);
  if (!bytes) {
    std::fprintf(stderr, "can't read %s\n", path);
    return picture;
  }
  const uint8_t* data = bytes.get();  // the source keeps them where they lie
  if (std::unique_ptr<FrameSource> source = openAnimation(format, bytes, size)) {
    // If the player cannot be made, both members stay empty and the bytes have gone with the
    // source, so no still fallback is tried.
    picture.animation = playerFor(std::move(source), animationMetadata(format, data, size), display);
    return picture;
  }
  // Reached with the bytes still held (a single-frame GIF, for example), and decoded as a still
  // from memory.
  picture.still.reset(decodeAsShown(format, bytes.get(), size, &display));
  return picture;
}
