// Telling an animation from a still picture as a file is opened.
#pragma once

#include <cstddef>
#include <memory>

#include "image/animation/animation_player.h"
#include "image/animation/frame_source.h"
#include "image/colour/picture_colour.h"
#include "image/decode/file_bytes.h"
#include "image/decode/picture_format.h"
#include "image/raster_image.h"

// The frames of the GIF, PNG or WebP in bytes[0, size) when it holds at
// least two, taking the bytes; otherwise nothing, the bytes left with the
// caller.  Its canvases are as stored.
std::unique_ptr<FrameSource> openAnimation(PictureFormat format, FileBytes& bytes, size_t size);

// What a window shows of a file: a still picture or an animation.
struct WindowPicture {
  RasterImageOwner still;
  std::unique_ptr<AnimationPlayer> animation;
};

// The file at path as its window shows it, upright and in the display's
// colours: an animation of two frames or more as its player, any other
// picture as loadPicture gives it.  Both empty when nothing reads the file.
WindowPicture loadWindowPicture(const char* path, const DisplayColour& display);
