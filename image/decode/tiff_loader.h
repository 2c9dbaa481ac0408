// TIFF files into RasterImages, decoded by libtiff: the first page (the first
// directory) of any layout and colour space libtiff's RGBA interface reads
// (strips or tiles, contiguous or planar samples, 1- to 16-bit palette, grey,
// RGB, CMYK, YCbCr, CIELab), with every compression the library was built
// with.  Always 24 bits (blue, green, red), with a straight (not
// premultiplied) alpha plane beside it when the interface carries the page's
// alpha sample: 8- and 16-bit RGB and 8-bit grey.  Samples come as that
// interface scales them (16-bit RGB rounded, 16-bit grey by its high byte).
// Rows come as stored, top row first: the Orientation tag is not applied,
// and neither is a colour profile, but for one case: asked for metadata, a
// contiguous 8-bit CMYK page with a profile comes through it in sRGB; other
// CMYK pages come plainly converted, as inks on white paper.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// Decodes the first page of the TIFF held in data[0, size) into a new image,
// or nothing after a line on stderr.  A file damaged or cut short after its
// first strips (or rows of tiles) keeps the rows they hold, the rest zero.
// data stays the caller's.
// With metadata, also what the file says of its orientation and colours.
RasterImage* decodeTiff(const uint8_t* data, size_t size, PictureMetadata* metadata = nullptr);
