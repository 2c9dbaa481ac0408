// PNG files for the loader tests, written at test time with libpng: every
// colour type and depth, transparency chunks, interlacing, short IDAT chunks
// (so that a cut lands between rows), and animated files built around one.
// Native only: it links libpng, the tests' reference, never the product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Transparency {
  None,
  Chunk,  // tRNS: some palette entries see-through, or a key grey or colour the picture uses
};

struct PngLayout {
  int32_t width, height;
  int colourType;  // PNG_COLOR_TYPE_*
  int bitDepth;
  bool interlaced;
  Transparency transparency;
  int paletteEntries;  // palette pictures: entries in PLTE; indices may pass them
  size_t idatBytes;    // the longest IDAT chunk libpng writes; 0: its default
  uint32_t seed;       // varies the pixels
};

// The file laid out so.  Samples are noise; every fifth pixel carries the tRNS
// key and, at 16 bits, every fifth one more a sample whose high byte alone
// matches the key's, so a key compared after stripping shows.
std::vector<uint8_t> pngFile(const PngLayout& layout);

// The file made animated: an acTL chunk, frame controls and a second frame
// (the same layout, pixels from another seed) in fdAT chunks.  With
// defaultIsFirstFrame the IDAT image is frame 1, else a picture outside the
// animation.
std::vector<uint8_t> animatedPngFile(const PngLayout& layout, bool defaultIsFirstFrame);

// A chunk of a PNG file: where it starts (its length field) and its type.
struct ChunkPlace {
  size_t offset;
  size_t length;  // of its data
  std::string type;
};
std::vector<ChunkPlace> chunksOf(const std::vector<uint8_t>& png);

// A chunk with its length and CRC.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data);
