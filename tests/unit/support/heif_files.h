// HEIF files taken apart and put together box by box, for what heif-enc does
// not make: a grid of several tiles, and sizes a file claims but does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/captured_decode.h"

using Bytes = std::vector<uint8_t>;

// A box of the file: where it starts, its whole size and its type.
struct IsoBox {
  size_t offset, size;
  std::string type;
  size_t payload;  // where its contents start (after a full box's version and flags too)
};

// The boxes inside [begin, end) of file, in order; a box whose size passes
// the end ends the list.
std::vector<IsoBox> boxesIn(const Bytes& file, size_t begin, size_t end);

// The box at the slash-separated path of types from the top ("meta/iprp/ipco"),
// or one of size 0 when there is none.
IsoBox findBox(const Bytes& file, const std::string& path);

// Sets every ispe (image size) property of the file to width x height, or only
// the index-th of them (0 is the first) when index is not negative.
void setImageSizes(Bytes& file, uint32_t width, uint32_t height, int index = -1);

// What a file asks of its picture once decoded, each left out at 0 or false:
// a centred crop (clap), quarter turns anticlockwise (irot) and a mirror
// (imir), applied in that order.
struct Transformations {
  uint32_t cropWidth = 0, cropHeight = 0;
  int quarterTurns = 0;
  bool mirror = false;
};

// A HEIC whose primary image is a grid of columns x rows tiles, width x height
// pixels of it shown, transformed as asked: tiles are heif-enc files of one
// HEVC image each, given row by row, their configurations and data taken whole.
Bytes gridHeic(const std::vector<Bytes>& tiles, int columns, int rows, uint32_t width, uint32_t height,
               const Transformations& transformations = {});

// decodeHeif's picture and messages (and with metadata, what the file says),
// less the note a 32-bit dav1d writes at every AV1 decode: it caps the frame
// size libheif asks for at 8192 x 8192.
CapturedDecode decodeHeifCapturing(const std::vector<uint8_t>& file, PictureMetadata* metadata = nullptr);
