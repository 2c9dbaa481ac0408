/*
 * Reads the boxes of ISO base media (HEIF) file bytes and builds new HEIC files box by box.
 * boxesIn walks one level of boxes, and findBox follows a slash path through nested levels, each
 * step searching only inside the payload of the box found before it. setImageSizes patches ispe
 * properties in place through that walk. gridHeic takes each tile file apart with tileOf and
 * writes an ftyp, a meta box describing the tile items and the grid item, and one mdat holding all
 * their data. decodeHeifCapturing wraps the shared capturing decode and strips one known message.
 */
#include "support/heif_files.h"

#include <gtest/gtest.h>

#include <set>

#include "image/decode/heif_loader.h"

namespace {

// Big-endian, as every box size is stored; the caller keeps at + 3 inside the file, which boxesIn
// does by checking at + 8 <= end first.
uint32_t readUint32(const Bytes& file, size_t at) {
  return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
}

// Only the low 16 bits of value are written, high byte first.
void putUint16(Bytes& out, uint32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

void putUint32(Bytes& out, uint32_t value) {
  putUint16(out, value >> 16);
  putUint16(out, value & 0xffff);
}

void putType(Bytes& out, const char* type) { out.insert(out.end(), type, type + 4); }

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The left operand is taken by value, so a sum builds a new vector and never changes either
// argument.
Bytes operator+(Bytes first, const Bytes& second) {
  append(first, second);
  return first;
}

// The size counts the 8-byte header too, e.g. box("imir", {1}) is 9 bytes: 00 00 00 09, the type,
// then 01. No 64-bit large size is ever written.
Bytes box(const char* type, const Bytes& contents) {
  Bytes out;
  putUint32(out, uint32_t(8 + contents.size()));
  putType(out, type);
  return out + contents;
}

// A full box: its version and flags before the contents.
Bytes fullBox(const char* type, const Bytes& contents, uint8_t version = 0, uint8_t flags = 0) {
  // Version, then the 24-bit flags of which only the low byte can be set here.
  return box(type, Bytes{version, 0, 0, flags} + contents);
}

// Types that boxesIn reads as full boxes, putting their payload 4 bytes later; any other type is
// read as a plain box, so a full box missing here would have its version and flags taken as
// contents.
const std::set<std::string> kFullBoxes = {"meta", "ipma", "iinf", "iref", "iloc", "pitm", "hdlr", "ispe", "infe"};

// The whole box, header included, so hvcC and ispe can be copied unchanged into the new ipco.
Bytes bytesOf(const Bytes& file, const IsoBox& found) {
  return Bytes(file.begin() + std::ptrdiff_t(found.offset), file.begin() + std::ptrdiff_t(found.offset + found.size));
}

// The tile's HEVC configuration box and its coded data (the whole mdat).
struct Tile {
  Bytes configuration, data;
};

Tile tileOf(const Bytes& file) {
  const IsoBox hvcC = findBox(file, "meta/iprp/ipco/hvcC"), mdat = findBox(file, "mdat");
  EXPECT_NE(hvcC.size, 0u) << "no hvcC in a tile";
  EXPECT_NE(mdat.size, 0u) << "no mdat in a tile";
  // The coded data starts after mdat's 8-byte header and runs to its end, so the tile file's mdat
  // must hold only that one image.
  return {bytesOf(file, hvcC), Bytes(file.begin() + std::ptrdiff_t(mdat.payload),
                                     file.begin() + std::ptrdiff_t(mdat.offset + mdat.size))};
}

}  // namespace

std::vector<IsoBox> boxesIn(const Bytes& file, size_t begin, size_t end) {
  std::vector<IsoBox> found;
  // Each round steps past a box of at least 8 bytes.
  for (size_t at = begin; at + 8 <= end;) {
    const size_t size = readUint32(file, at);
    // A size under 8 could not step forward, and one past end cannot be a box here; either stops
    // the walk, so a size field of 0 ends the list.
    if (size < 8 || size > end - at) break;
    const std::string type(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8));
    // The payload skips the header and, for a full box, its version and flags.
    found.push_back({at, size, type, at + 8 + (kFullBoxes.count(type) ? 4 : 0)});
    at += size;
  }
  return found;
}

IsoBox findBox(const Bytes& file, const std::string& path) {
  size_t begin = 0, end = file.size();
  IsoBox current = {0, 0, "", 0};
  // Runs once per path segment: for "meta/iprp" it looks for "meta", then "iprp", then start
  // passes path.size() and the loop ends.
  for (size_t start = 0; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string type = path.substr(start, slash - start);
    current = {0, 0, "", 0};
    for (const IsoBox& child : boxesIn(file, begin, end))
      if (child.type == type) {
        current = child;
        break;
      }
    // A missing segment anywhere gives the size-0 box at once.
    if (current.size == 0) return current;
    // The next segment is looked for only inside this box, so a same-typed box elsewhere in the
    // file never matches.
    begin = current.payload;
    end = current.offset + current.size;
    start = slash + 1;
  }
  return current;
}

void setImageSizes(Bytes& file, uint32_t width, uint32_t height, int index) {
  const IsoBox ipco = findBox(file, "meta/iprp/ipco");
  ASSERT_NE(ipco.size, 0u);
  int seen = 0;
  for (const IsoBox& property : boxesIn(file, ipco.payload, ipco.offset + ipco.size)) {
    // With index -1 the check short-circuits and every ispe is set; otherwise seen counts ispe
    // boxes only and is compared before its increment, so index 0 is the first.
    if (property.type != "ispe" || (index >= 0 && seen++ != index)) continue;
    Bytes size;
    putUint32(size, width);
    putUint32(size, height);
    // The ispe payload begins with width then height, four bytes each; this overwrites them in
    // place and the file keeps its size.
    std::copy(size.begin(), size.end(), file.begin() + std::ptrdiff_t(property.payload));
  }
}

Bytes gridHeic(const std::vector<Bytes>& tileFiles, int columns, int rows, uint32_t width, uint32_t height,
               const Transformations& transformations) {
  std::vector<Tile> tiles;
  for (const Bytes& file : tileFiles) tiles.push_back(tileOf(file));
  const auto count = uint32_t(tiles.size());
  // E.g. 4 tiles take ids 1 to 4 and the grid takes 5.
  const uint32_t gridId = count + 1;
  // Items 1..count are the tiles, hidden; the grid is the last, the primary.
  Bytes grid = {0, 0, uint8_t(rows - 1), uint8_t(columns - 1)};
  // The grid's shown size is written in 16 bits, so only the low 16 bits of width and height are
  // kept.
  putUint16(grid, width);
  putUint16(grid, height);

  Bytes entries;
  // iinf's entry count, then one infe of version 2 per item: id, protection index 0, item type and
  // an empty name.
  putUint16(entries, gridId);
  for (uint32_t id = 1; id <= gridId; ++id) {
    Bytes entry;
    putUint16(entry, id);
    putUint16(entry, 0);
    putType(entry, id == gridId ? "grid" : "hvc1");
    entry.push_back(0);  // no name
    append(entries, fullBox("infe", entry, 2, id == gridId ? 0 : 1));  // flag 1: hidden
  }
  const Bytes iinf = fullBox("iinf", entries);

  Bytes references;
  // One dimg reference from the grid to every tile in the given order, which the grid reads as its
  // row-by-row placement.
  putUint16(references, gridId);
  putUint16(references, count);
  for (uint32_t id = 1; id <= count; ++id) putUint16(references, id);
  const Bytes iref = fullBox("iref", box("dimg", references));

  // Properties: each tile's configuration and its size, then the grid's size.
  Bytes properties, associations;
  // ipma's entry count in 32 bits; each entry is an item id, a count and one byte per property
  // with 0x80 marking it essential.
  putUint32(associations, gridId);
  for (uint32_t id = 1; id <= count; ++id) {
    append(properties, tiles[id - 1].configuration);
    append(properties, bytesOf(tileFiles[id - 1], findBox(tileFiles[id - 1], "meta/iprp/ipco/ispe")));
    putUint16(associations, id);
    // Two properties, 1-based: the configuration (essential) and the size.
    associations.insert(associations.end(), {2, uint8_t(0x80 | (2 * id - 1)), uint8_t(2 * id)});
  }
  Bytes gridSize;
  putUint32(gridSize, width);
  putUint32(gridSize, height);
  // The grid's properties follow all tiles', so their indices start at 2 * count + 1.
  std::vector<Bytes> gridProperties = {fullBox("ispe", gridSize)};
  if (transformations.cropWidth) {
    Bytes crop;  // width, height and the two offsets, each a fraction
    // clap's width, height and two offsets as numerator and denominator pairs; offsets of zero
    // leave the crop centred.
    for (uint32_t value : {transformations.cropWidth, 1u, transformations.cropHeight, 1u, 0u, 1u, 0u, 1u})
      putUint32(crop, value);
    gridProperties.push_back(box("clap", crop));
  }
  if (transformations.quarterTurns) gridProperties.push_back(box("irot", {uint8_t(transformations.quarterTurns)}));
  if (transformations.mirror) gridProperties.push_back(box("imir", {1}));
  putUint16(associations, gridId);
  // The grid's association count fits in one byte.
  associations.push_back(uint8_t(gridProperties.size()));
  for (size_t i = 0; i < gridProperties.size(); ++i) {
    append(properties, gridProperties[i]);
    associations.push_back(uint8_t(2 * count + 1 + i));
  }
  const Bytes iprp = box("iprp", box("ipco", properties) + fullBox("ipma", associations));

  // The data: every tile's, then the grid's, in one mdat whose place is
  // known once the meta box's size is (iloc's offsets have a fixed width).
  const auto iloc = [&](uint32_t mdatPayload) {
    // iloc version 0: 0x44 gives 4-byte offsets and lengths, 0x00 no base offset.
    Bytes locations = {0x44, 0x00};  // 4-byte offsets and lengths, no base offset
    putUint16(locations, gridId);
    uint32_t at = mdatPayload;
    // Each item has one extent with an absolute file offset; extents follow one another in the
    // order the data is appended below.
    for (uint32_t id = 1; id <= gridId; ++id) {
      const auto length = uint32_t(id == gridId ? grid.size() : tiles[id - 1].data.size());
      putUint16(locations, id);
      putUint16(locations, 0);
      putUint16(locations, 1);
      putUint32(locations, at);
      putUint32(locations, length);
      at += length;
    }
    return fullBox("iloc", locations);
  };
  Bytes handler(4, 0);
  putType(handler, "pict");
  // 12 reserved bytes and the terminator of an empty name.
  handler.insert(handler.end(), 13, 0);  // reserved, empty name
  Bytes pitm;
  putUint16(pitm, gridId);
  const auto meta = [&](uint32_t mdatPayload) {
    return fullBox("meta", fullBox("hdlr", handler) + fullBox("pitm", pitm) + iloc(mdatPayload) + iinf + iref + iprp);
  };
  Bytes brands;
  // Major brand heic, minor version zero, then the compatible brands.
  for (const char* brand : {"heic", "\0\0\0\0", "mif1", "heic"}) putType(brands, brand);
  const Bytes ftyp = box("ftyp", brands);
  Bytes data;
  for (const Tile& tile : tiles) append(data, tile.data);
  append(data, grid);
  // meta(0) is as long as the final meta because iloc's fields have a fixed width; e.g. a 24-byte
  // ftyp and a 500-byte meta put the first data at 532.
  const auto mdatPayload = uint32_t(ftyp.size() + meta(0).size() + 8);
  return ftyp + meta(mdatPayload) + box("mdat", data);
}

CapturedDecode decodeHeifCapturing(const std::vector<uint8_t>& file, PictureMetadata* metadata) {
  CapturedDecode decoded = decodeCapturing(decodeHeif, file, metadata);
  // Every occurrence is erased, each search starting again from the beginning.
  const std::string note = "Frame size limit reduced from 1073741824 to 67108864.\n";
  for (size_t at; (at = decoded.messages.find(note)) != std::string::npos;) decoded.messages.erase(at, note.size());
  return decoded;
}
