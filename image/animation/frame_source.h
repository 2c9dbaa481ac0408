// An animation's frames composed one after another onto its canvas, whatever
// the file's format: what the player shows and the frame cache keeps.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

enum class FrameStep {
  Frame,    // the next frame is on the canvas
  End,      // there are no more frames
  Damaged,  // the next frame could not be read: the animation ends before it
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  // The canvas's size: the window's.
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // How many times the frames are played through as browsers play them; 0
  // for ever.
  virtual uint32_t plays() const = 0;

  // Composes the next frame onto the canvas (the first after opening or a
  // rewind).  After End or Damaged the canvas is undefined and every further
  // call gives End until a rewind.
  virtual FrameStep next() = 0;
  // The canvas as the last frame left it: 24 bits and an alpha plane, its
  // colours straight.
  virtual const RasterImage& canvas() const = 0;
  // The delay the file gives the last frame composed, in milliseconds, before
  // the browsers' rule for short delays.
  virtual int32_t delay() const = 0;

  // Goes back to before the first frame; false when that could not be done
  // (memory short), after which next gives End.
  virtual bool rewind() = 0;
};
