/*
 * Gives the image window and application tests window and app ports that only record their calls.
 * Each port holds a reference to one FakeScreen, so the screen must outlive every port. Calls land
 * as counters, histories and paths on the screen or in the port's public fields, and keyHeld
 * consumes the screen's queued key states. builtInImagesFromResources reads the two resource GIFs
 * on first use.
 */
#include "support/fake_window_system.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>

#include <gtest/gtest.h>


// The port owns surface.shape; removeRegion frees it too.
FakeWindowPort::~FakeWindowPort() { delete surface.shape; }

void FakeWindowPort::moveWindow(Point origin, Size size) {
  rect = {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
}

void FakeWindowPort::placeOnTop(Point origin, Size size) {
  moveWindow(origin, size);
  ++raised;
  // raiseHistory keeps the order of raises across all windows of the screen.
  screen_.raiseHistory.push_back(this);
}

void FakeWindowPort::removeRegion(bool) {
  delete surface.shape;
  surface.shape = nullptr;
}

void FakeWindowPort::applyRegion(WRegion& shape) {
  // Frees the current shape before the region writes into surface.
  removeRegion(false);
  shape.applyRegion(&surface);
}

void FakeWindowPort::paintNow(RasterImage* image) {
  ++paintedNow;
  // Reads the first byte of the first row, so the image needs at least one row.
  firstPaintedByte = image->rows[0][0];
}

RasterImage* FakeWindowPort::decodeWithSystemCodecs(const char* path) {
  screen_.systemCodecPaths.emplace_back(path);
  // The path is recorded even when no codec function is set and the result is null.
  return screen_.systemCodecs ? screen_.systemCodecs(path) : nullptr;
}

std::unique_ptr<WindowPort> FakeAppPort::createWindowPort(ImageWindow&) {
  if (screen_.failCreation) return nullptr;
  // failCreation forces a null port. nothrow new also gives null on allocation failure instead of
  // throwing.
  return std::unique_ptr<WindowPort>(new (std::nothrow) FakeWindowPort(screen_));
}

bool FakeAppPort::keyHeld(uint32_t) const {
  if (screen_.keyStates.empty()) return false;
  const bool held = screen_.keyStates.front();
  // Each query consumes one state: {true, false} reads held, then up, then up for good.
  screen_.keyStates.erase(screen_.keyStates.begin());
  return held;
}

namespace {

std::vector<uint8_t> readResource(const char* name) {
  // The path is built from the VEMLO_SOURCE_DIR definition. A missing file records a test failure
  // and reads as empty.
  std::ifstream file(std::string(VEMLO_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

const BuiltInImages& builtInImagesFromResources() {
  // The static vectors keep the bytes alive for the pointers in images, and each file is read once
  // per program.
  static const std::vector<uint8_t> logo = readResource("logo.gif");
  static const std::vector<uint8_t> error = readResource("error.gif");
  static const BuiltInImages images = {{logo.data(), logo.size()}, {error.data(), error.size()}};
  return images;
}
