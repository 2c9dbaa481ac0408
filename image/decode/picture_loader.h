// Loading a picture file of any kind the viewer reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/colour/picture_colour.h"
#include "image/decode/picture_format.h"
#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// The picture at path, or nothing when no loader can read it.  The file is
// opened once and its first bytes choose the decoder, whatever its name; a
// file no signature claims goes to the JPEG loader, which alone decides (and
// leaves the library's message on stderr when it cannot).  The caller owns
// the result.
//
// Without display, the picture as stored.  With it, as the window shows it:
// upright by its orientation and in the display's colours, converted once.
// Metadata that cannot be applied (a damaged profile, memory short for a
// turned copy) is passed over with a line on stderr: the picture is shown
// as stored rather than not at all.
RasterImage* loadPicture(const char* path, const DisplayColour* display = nullptr);

// loadPicture in two steps, for a caller that looks at the format first: the
// file at path opened and its format told by its first bytes (nothing, after
// a line on stderr, when it cannot be opened; the caller closes it), then the
// picture read from it.
std::FILE* openPictureFile(const char* path, PictureFormat& format);
RasterImage* loadOpenedPicture(std::FILE* file, PictureFormat format, const char* path, const DisplayColour* display);

// Decodes a whole file held in data[0, size) with the decoder of format, which
// must read from memory; nothing for Other.  data stays the caller's.  With
// metadata, also what the file says of its orientation and colours.
RasterImage* decodePicture(PictureFormat format, const uint8_t* data, size_t size,
                           PictureMetadata* metadata = nullptr);

// decodePicture's picture as loadPicture gives it: as stored without display,
// as the window shows it with one.
RasterImage* decodeAsShown(PictureFormat format, const uint8_t* data, size_t size, const DisplayColour* display);

// Stands the stored picture upright by metadata and converts its colours to
// the display's, in that order: each step that fails leaves the picture as
// it was, with a line on stderr.
void applyPictureMetadata(RasterImage* image, const PictureMetadata& metadata, const DisplayColour& display);
