/*
 * ImageWindow keeps the picture one window shows and drives the window through its port. loadImage
 * frees what was there, then fills fullImage from the logo, the file's loaders, the system codecs
 * or the error GIF, in that order of trying, and places the window. The show, reduce and turn
 * methods then choose which of fullImage and reducedImage is displayed and size the window to it;
 * displayed always points at one of the two owned images or is null, so every step that frees one
 * reassigns it. An animation goes through its player: each tick, pause, step or minimise hands a
 * frame to showFrame and then asks scheduleFrame for the next wake-up, while hasRegion records
 * whether the window is cut to a shape that each frame must follow.
 */
#include "window/image_window.h"

#include <cstring>
#include <new>

#include "app/viewer_app.h"
#include "image/animation/animation_loader.h"
#include "image/decode/gif_decoder.h"
#include "image/image_reduction.h"
#include "image/decode/picture_loader.h"
#include "window/placement.h"

ImageWindow::ImageWindow(const BuiltInImages& builtIns) : builtIns_(builtIns) {}

bool ImageWindow::create(AppPort& windowSystem, const char* path, int showCommand) {
  port_ = windowSystem.createWindowPort(*this);
  if (!port_) return false;
  // The negative point makes loadImage place the window at full size, centred, rather than
  // anchored to a drop.
  loadImage(path, {-1, -1});
  port_->show(showCommand);
  return true;
}

ImageWindow::~ImageWindow() { releaseImages(); }

void ImageWindow::releaseImages() {
  animation_.reset();
  freeRasterImage(fullImage);
  freeRasterImage(reducedImage);
  // displayed is cleared with them because it aliases one of the two images just freed.
  fullImage = reducedImage = displayed = nullptr;
}

void ImageWindow::shapeBuiltIn(bool outlineOnly) {
  WRegion shape;
  shape.makeMask(fullImage);
  if (outlineOnly) shape.buildOutlineRegion();
  else shape.buildTreeRegion();
  port_->applyRegion(shape);
  hasRegion = 1;
}

void ImageWindow::loadImage(const char* path, Point point) {
  // Both flags are reset first, so the previous picture's logo or error state cannot steer this
  // load's placement or clicks.
  loadFailed = isLogo = 0;
  port_->bringToForeground();
  port_->setCursor(WindowPort::Cursor::Wait);
  releaseImages();
  // The old animation is gone with releaseImages, so its pending wake-up is cancelled;
  // scheduleFrame sets a new one only for a new animation.
  port_->cancelWake();
  if (!path || !*path) {
    isLogo = 1;
    fullImage = decodeGif(builtIns_.logoGif.data, builtIns_.logoGif.size);
    shapeBuiltIn(true);
  } else {
    // A file's picture starts uncut, and hasRegion is cleared to match the window.
    port_->removeRegion(false);
    hasRegion = 0;
    WindowPicture picture = loadWindowPicture(path, port_->displayColour());
    // The still becomes owned by this window; it is null when the loader produced only an
    // animation or nothing.
    fullImage = picture.still.release();
    if (picture.animation) {
      // The first frame is copied, so fullImage is the window's own image that releaseImages and
      // showFrame may free, separate from the player's frame.
      const RasterImage* first = picture.animation->start(port_->steadyMilliseconds());
      fullImage = first ? copyPicture(*first) : nullptr;
      if (fullImage) animation_ = std::move(picture.animation);
      // An animation whose first frame cannot be made shows as its still
      // decoder reads the file.
      else fullImage = loadPicture(path, &port_->displayColour());
    }
    // The system codecs' picture stays as they give it: neither turned by its
    // orientation nor converted to the display's colours.
    if (!fullImage) fullImage = port_->decodeWithSystemCodecs(path);
  }
  // Every path that produced no picture ends here: the error GIF, shaped with its full region, and
  // loadFailed set so clicks and turns leave it alone.
  if (!fullImage) {
    loadFailed = 1;
    fullImage = decodeGif(builtIns_.errorGif.data, builtIns_.errorGif.size);
    shapeBuiltIn(false);
  }
  port_->setCursor(WindowPort::Cursor::OpenHand);
  // Negative x (creation) or a failed load shows at full size around the point; a drop on a loaded
  // window anchors the new picture to the old window through placeReplaced.
  if (point.x < 0 || loadFailed) showFullSize(point);
  else placeReplaced(point);
  // Does nothing for a still picture; for an animation it sets the timer for the second frame.
  scheduleFrame();
}

void ImageWindow::showFullSize(Point point) {
  displayed = fullImage;
  if (!displayed) return;
  const Size size = windowSizeFor(fullImage->header.biWidth, fullImage->height);
  Point origin = fullSizeOrigin(point, port_->windowRect(), port_->workArea(), size);
  if (isLogo) origin = logoOrigin(origin, port_->helpDialogRect().right, size);
  port_->moveWindow(origin, size);
  isReduced = 0;
  port_->repaintNow();
}

void ImageWindow::showReduced(Point point) {
  if (!fullImage || isLogo || loadFailed) return;
  // Once the window has joined the application its factor rules; before that the window's own last
  // factor, 8 at first, is used.
  const int32_t factor = app ? app->reductionFactor : reducedFactor;
  // The cached copy is reused only when it exists at the same factor: with a copy at 8 and the
  // application now at 4, a new copy at 4 is made.
  if (!reducedImage || factor != reducedFactor) {
    // A picture that cannot be reduced leaves the window at full size, unchanged.
    if (!canReduce(fullImage)) return;
    port_->setCursor(WindowPort::Cursor::Wait);
    RasterImage* reduced = reduceImage(fullImage, factor);
    port_->setCursor(WindowPort::Cursor::OpenHand);
    // The old copy goes only once the new one exists: a failed reduction
    // leaves the window as it was, still showing (and painting) the old copy.
    if (!reduced) return;
    freeRasterImage(reducedImage);
    reducedImage = reduced;
    reducedFactor = factor;
  }
  displayed = reducedImage;
  const Size size = windowSizeFor(reducedImage->header.biWidth, reducedImage->height);
  const Point origin = reducedOrigin(point, port_->windowRect(), port_->workArea(), size);
  // The reduced view drops any shape, which is why hasRegion is cleared below.
  port_->removeRegion(false);
  port_->placeOnTop(origin, size);
  port_->repaintNow();
  isReduced = 1;
  hasRegion = 0;
}

bool ImageWindow::keepRequestPath(const char* text, size_t length) {
  try {
    // strnlen stops at the first NUL or at length bytes, whichever comes first, so an unterminated
    // buffer is never read past length.
    requestPath.assign(text, strnlen(text, length));
    return true;
  } catch (const std::bad_alloc&) {
    requestPath.clear();
    return false;
  }
}

void ImageWindow::placeReplaced(Point drop) {
  displayed = fullImage;
  // With no picture nothing is moved; the window is only repainted.
  if (!displayed) {
    isReduced = 0;
    port_->repaintNow();
    return;
  }
  const Size size = windowSizeFor(fullImage->header.biWidth, fullImage->height);
  port_->moveWindow(replacedOrigin(drop, port_->windowRect(), port_->workArea(), size), size);
  isReduced = 0;
  port_->repaintNow();
}

void ImageWindow::clickAction(Point point, int modifiers) {
  // The point is clamped into the work area first, so the full-size or reduced window kept over it
  // stays on screen.
  point = clampClick(point, port_->workArea());
  if (isLogo) {
    port_->showHelpDialog();
    return;
  }
  // The error image takes no click of any kind, with or without keys.
  if (loadFailed) return;
  if (modifiers & kModifierShift) {
    port_->sinkToBottom();
  } else if (modifiers & kModifierControl) {
    toggleTransparency();
  } else if (isReduced) {
    port_->removeRegion(false);
    hasRegion = 0;
    showFullSize(point);
  } else if (activation != 3) {
    // Activation 3: the press only brought a covered window to the front.
    showReduced(point);
  }
}

// makeMask and buildTreeRegion may yield no region; then nothing is applied and hasRegion stays as
// it was.
bool ImageWindow::shapeToDisplayed(WRegion& shape) {
  shape.makeMask(displayed);
  shape.buildTreeRegion();
  if (!shape.region) return false;
  port_->applyRegion(shape);
  hasRegion = 1;
  return true;
}

void ImageWindow::toggleTransparency() {
  if (hasRegion) {
    port_->removeRegion(true);
    hasRegion = 0;
    return;
  }
  // The cached frame regions are dropped, so each frame is shaped afresh as it is shown from now
  // on.
  if (animation_) {
    hasRegion = 1;
    frameRegions_.clear();
    shapeFrame();
    return;
  }
  WRegion shape;
  // When the picture gives a mask but no region, the mask's contours are painted as a diagnostic,
  // with the window left uncut and hasRegion still 0.
  if (!shapeToDisplayed(shape) && shape.mask) {
    shape.paintContours();
    port_->paintNow(shape.mask);
  }
}

void ImageWindow::turnView(Orientation turn) {
  if (!fullImage || isLogo || loadFailed) return;
  port_->setCursor(WindowPort::Cursor::Wait);
  // Turns fullImage in place; false means it could not, and the picture stays as it was.
  const bool turned = orientImage(fullImage, turn);
  // Later frames are turned too so they match the shown one, and the regions cached for the
  // unturned frames are discarded.
  if (turned && animation_) {
    animation_->turn(turn);
    frameRegions_.clear();
  }
  // A reduced copy is made afresh rather than turned: the reduction's blocks
  // start at the upright picture's top left.
  RasterImage* reduced = turned && isReduced ? reduceImage(fullImage, reducedFactor) : nullptr;
  port_->setCursor(WindowPort::Cursor::OpenHand);
  if (!turned) return;
  // The old reduced copy goes even when no new one could be made; isReduced below then falls back
  // to full size.
  freeRasterImage(reducedImage);
  reducedImage = reduced;
  // Without memory for the new copy the turned picture shows at full size.
  isReduced = reduced != nullptr;
  displayed = isReduced ? reducedImage : fullImage;
  const Size size = windowSizeFor(displayed->header.biWidth, displayed->height);
  // A negative point keeps the window's centre while it takes the turned size.
  port_->moveWindow(reducedOrigin({-1, -1}, port_->windowRect(), port_->workArea(), size), size);
  // A shaped window is cut again to the turned picture; if that yields no shape, the window is
  // left uncut rather than cut to the old outline.
  if (hasRegion && animation_) {
    shapeFrame();
  } else if (hasRegion) {
    WRegion shape;
    if (!shapeToDisplayed(shape)) {
      port_->removeRegion(false);
      hasRegion = 0;
    }
  }
  port_->repaintNow();
}

void ImageWindow::shapeFrame() {
  const size_t frame = animation_->frameIndex();
  WRegion shape;
  // Regions are kept by frame index, so a frame coming round again reuses its region instead of
  // building it from the mask.
  shape.region = frameRegions_.copyOf(frame);
  if (!shape.region) {
    shape.makeMask(displayed);
    shape.buildTreeRegion();
    frameRegions_.keep(frame, shape.region);
  }
  // No region for this frame: the window shows uncut, but hasRegion stays set so the next frame is
  // shaped again.
  if (!shape.region) {
    port_->removeRegion(false);
    return;
  }
  port_->applyRegion(shape);
  hasRegion = 1;
}

void ImageWindow::showFrame(const RasterImage* frame) {
  if (!frame) return;
  // The owner frees the copy on the early return below, so a failed reduction leaks nothing.
  RasterImageOwner full(copyPicture(*frame));
  if (!full) return;
  // A reduced window shows each frame reduced; a full-size one drops the
  // reduced copy of the frame before, to be made afresh when it is reduced.
  RasterImage* reduced = isReduced ? reduceImage(full.get(), reducedFactor) : nullptr;
  // Without memory for the reduced frame the previous frame stays displayed.
  if (isReduced && !reduced) return;
  freeRasterImage(fullImage);
  freeRasterImage(reducedImage);
  fullImage = full.release();
  reducedImage = reduced;
  // Both old images were freed above, so displayed must be reset here before any paint.
  displayed = isReduced ? reducedImage : fullImage;
  if (hasRegion) shapeFrame();
  port_->paintNow(displayed);
}

void ImageWindow::scheduleFrame() {
  if (!animation_) return;
  // A negative wait means no frame is due, as when paused or held, so no timer is left running;
  // otherwise it is the milliseconds until the next frame.
  const int64_t wait = animation_->wait(port_->steadyMilliseconds());
  if (wait < 0) port_->cancelWake();
  else port_->wakeAfter(wait);
}

void ImageWindow::animationTick() {
  if (!animation_) return;
  // A null frame from advance leaves the picture as it is; the next wake-up is still scheduled.
  showFrame(animation_->advance(port_->steadyMilliseconds()));
  scheduleFrame();
}

void ImageWindow::togglePause() {
  if (!animation_) return;
  showFrame(animation_->togglePause(port_->steadyMilliseconds()));
  scheduleFrame();
}

void ImageWindow::stepFrame(bool forward) {
  if (!animation_) return;
  showFrame(animation_->step(port_->steadyMilliseconds(), forward));
  scheduleFrame();
}

void ImageWindow::setMinimised(bool minimised) {
  if (!animation_) return;
  // While held the player produces no frames, and scheduleFrame cancels or resets the timer from
  // its answer.
  animation_->hold(port_->steadyMilliseconds(), minimised);
  scheduleFrame();
}
