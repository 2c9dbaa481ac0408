// The EXIF orientation reader: a table of blocks built entry by entry for the
// edge cases, Pillow's reading of the same blocks beside ours (which also
// checks that the blocks are what they claim), and real files written by
// Pillow and exiftool in every container, read by both of them.
#include "image/metadata/exif_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/exif_extraction.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kOrientation = 0x0112, kMake = 0x010F, kSoftware = 0x0131;
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kSignedShort = 8;

struct Entry {
  uint16_t tag, type;
  uint32_t count, value;  // the value left-justified in the entry's 4 bytes, at its type's width
};

// A TIFF header, the first directory at offset 8 and the second (the
// thumbnail's) after it when it has entries.
struct Block {
  bool bigEndian = false;
  bool exifPrefix = false;
  std::vector<Entry> first, second;
};

void put(Bytes& bytes, uint32_t value, int width, bool bigEndian) {
  for (int i = 0; i < width; ++i) bytes.push_back(uint8_t(value >> 8 * (bigEndian ? width - 1 - i : i)));
}

void putDirectory(Bytes& bytes, const std::vector<Entry>& entries, uint32_t next, bool bigEndian) {
  put(bytes, uint32_t(entries.size()), 2, bigEndian);
  for (const Entry& entry : entries) {
    put(bytes, entry.tag, 2, bigEndian);
    put(bytes, entry.type, 2, bigEndian);
    put(bytes, entry.count, 4, bigEndian);
    const int width = entry.type == kShort || entry.type == kSignedShort ? 2 : entry.type == kByte ? 1 : 4;
    put(bytes, entry.value, width, bigEndian);
    put(bytes, 0, 4 - width, bigEndian);
  }
  put(bytes, next, 4, bigEndian);
}

Bytes built(const Block& block) {
  Bytes bytes;
  if (block.exifPrefix) bytes = {'E', 'x', 'i', 'f', 0, 0};
  const std::string header = block.bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  bytes.insert(bytes.end(), header.begin(), header.end());
  put(bytes, 8, 4, block.bigEndian);
  const auto second = uint32_t(block.second.empty() ? 0 : 8 + 2 + 12 * block.first.size() + 4);
  putDirectory(bytes, block.first, second, block.bigEndian);
  if (second) putDirectory(bytes, block.second, 0, block.bigEndian);
  return bytes;
}

Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes withFirstDirectoryAt(Bytes bytes, uint32_t offset) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(offset >> 8 * i);  // little-endian blocks only
  return bytes;
}

const Entry kMakeEntry{kMake, kAscii, 4, 0x00786578};  // "xex\0", held in the entry
const Entry kSoftwareEntry{kSoftware, kAscii, 2, 0x0078};

struct Case {
  std::string name;
  Bytes block;
  int expected;
  std::string pillow;  // Pillow's reading: the number, or "-" for none
};

// The edge cases, each with what Pillow reads from the same bytes: it takes
// the first of several values and does not check the type (but for bytes) or
// the range, where we keep the picture as stored.
std::vector<Case> edgeCases() {
  const Block plain{false, false, {kMakeEntry, {kOrientation, kShort, 1, 6}, kSoftwareEntry}, {}};
  const Bytes whole = built(plain);
  const size_t afterOrientation = 8 + 2 + 2 * 12;  // the directory's count and its first two entries
  return {
      {"among other tags", whole, 6, "6"},
      {"only in the thumbnail's directory", built({false, false, {kMakeEntry}, {{kOrientation, kShort, 1, 6}}}), 1,
       "-"},
      {"upright, the thumbnail turned", built({true, true, {{kOrientation, kShort, 1, 1}}, {{kOrientation, kShort, 1, 8}}}),
       1, "1"},
      {"LONG", built({false, false, {{kOrientation, kLong, 1, 6}}, {}}), 6, "6"},
      {"LONG big-endian", built({true, true, {{kOrientation, kLong, 1, 8}}, {}}), 8, "8"},
      {"LONG past 16 bits", built({true, false, {{kOrientation, kLong, 1, 0x10006}}, {}}), 1, "65542"},
      {"BYTE", built({false, false, {{kOrientation, kByte, 1, 6}}, {}}), 1, "-"},
      {"SSHORT", built({false, false, {{kOrientation, kSignedShort, 1, 6}}, {}}), 1, "6"},
      {"two SHORTs", built({false, false, {{kOrientation, kShort, 2, 6}}, {}}), 1, "6"},
      {"no SHORT", built({true, false, {{kOrientation, kShort, 0, 6}}, {}}), 1, "-"},
      {"value 0", built({false, true, {{kOrientation, kShort, 1, 0}}, {}}), 1, "0"},
      {"value 9", built({true, false, {{kOrientation, kShort, 1, 9}}, {}}), 1, "9"},
      {"value 65535", built({true, false, {{kOrientation, kShort, 1, 0xFFFF}}, {}}), 1, "65535"},
      {"directory past the end", withFirstDirectoryAt(whole, uint32_t(whole.size())), 1, "-"},
      {"directory's count cut", withFirstDirectoryAt(whole, uint32_t(whole.size() - 1)), 1, "-"},
      {"directory far past the end", withFirstDirectoryAt(whole, 0xFFFFFFF0u), 1, "-"},
      // The count promises three entries; the block ends after the second, or inside it.
      {"count past the end, the tag whole", cut(whole, afterOrientation), 6, "6"},
      {"count past the end, the tag cut", cut(whole, afterOrientation - 1), 1, "-"},
      {"header alone", cut(whole, 8), 1, "-"},
      {"header cut", cut(whole, 7), 1, "-"},
      {"prefix alone", Bytes{'E', 'x', 'i', 'f', 0, 0}, 1, "-"},
      {"empty", Bytes{}, 1, "-"},
      {"little-endian mark with the big-endian magic", Bytes{'I', 'I', 0, 42, 8, 0, 0, 0, 0, 0}, 1, "-"},
      {"unknown byte order", Bytes{'I', 'M', 42, 0, 8, 0, 0, 0, 0, 0}, 1, "-"},
  };
}

// Every value in both byte orders, with and without the "Exif\0\0" prefix.
std::vector<Case> valueCases() {
  std::vector<Case> cases;
  for (const bool bigEndian : {false, true})
    for (const bool prefix : {false, true})
      for (uint32_t value = 1; value <= 8; ++value)
        cases.push_back({std::string(bigEndian ? "MM" : "II") + (prefix ? " Exif " : " ") + std::to_string(value),
                         built({bigEndian, prefix, {kMakeEntry, {kOrientation, kShort, 1, value}}, {}}), int(value),
                         std::to_string(value)});
  return cases;
}

// Pillow's reading of each block, in order.
std::vector<std::string> pillowReadings(const std::vector<Case>& cases) {
  ScratchDir dir;
  std::string command = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_orientation.py' blocks";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = dir.file("block" + std::to_string(i));
    writeFile(path, cases[i].block);
    command += " '" + path + "'";
  }
  std::istringstream lines(outputOf(command + " 2>/dev/null"));  // its warnings on damaged blocks
  std::vector<std::string> readings;
  for (std::string line; std::getline(lines, line);) readings.push_back(line);
  return readings;
}

TEST(ExifOrientation, BlocksBesidePillow) {
  std::vector<Case> cases = edgeCases();
  for (Case& c : valueCases()) cases.push_back(std::move(c));
  const std::vector<std::string> pillow = pillowReadings(cases);
  ASSERT_EQ(pillow.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(exifOrientation(c.block.data(), c.block.size()), c.expected) << c.name;
    EXPECT_EQ(pillow[i], c.pillow) << c.name;
  }
  EXPECT_EQ(exifOrientation(nullptr, 0), 1);
}

// A block whose bytes lie in memory that ends exactly where it does: the
// sanitizer build catches any read past it.
TEST(ExifOrientation, ReadsNothingPastTheBlock) {
  const Bytes whole = built({true, true, {kMakeEntry, kSoftwareEntry, {kOrientation, kShort, 1, 3}}, {}});
  for (size_t size = 0; size <= whole.size(); ++size) {
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    std::copy(whole.begin(), whole.begin() + std::ptrdiff_t(size), exact.get());
    // The tag's entry ends 4 bytes before the directory's next-offset field.
    const int expected = size >= whole.size() - 4 ? 3 : 1;
    EXPECT_EQ(exifOrientation(exact.get(), size), expected) << size << " bytes";
  }
}

struct PeerFile {
  std::string name;
  int written;
};

std::vector<PeerFile> peerFiles(const ScratchDir& dir) {
  run("/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/exif_peer_files.py' '" + dir.file("") + "'");
  const Bytes text = readFile(dir.file("manifest.txt"));
  std::istringstream manifest(std::string(text.begin(), text.end()));
  std::vector<PeerFile> files;
  for (PeerFile file; manifest >> file.name >> file.written;) files.push_back(file);
  return files;
}

// Each line of a command's output, split into words.
std::vector<std::vector<std::string>> wordsOfLines(const std::string& command) {
  std::istringstream lines(outputOf(command));
  std::vector<std::vector<std::string>> result;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    result.emplace_back();
    for (std::string word; words >> word;) result.back().push_back(word);
  }
  return result;
}

// JPEG (with and without JFIF), PNG eXIf, WebP EXIF, TIFF and HEIC in both
// byte orders, written by Pillow and by exiftool; exiftool reads each file's
// first directory, Pillow every container but HEIF.  The block is taken out
// of its container here and read by ours.
TEST(ExifOrientation, FilesBesidePillowAndExiftool) {
  ScratchDir dir;
  const std::vector<PeerFile> files = peerFiles(dir);
  ASSERT_EQ(files.size(), 19u);
  std::string paths;
  for (const PeerFile& file : files) paths += " '" + dir.file(file.name) + "'";
  const auto exiftool = wordsOfLines("exiftool -n -f -p '$IFD0:Orientation $ExifByteOrder'" + paths);
  const auto pillow = wordsOfLines("/usr/bin/python3 '" VEMLO_SOURCE_DIR
                                   "/tests/unit/support/pillow_orientation.py' files" + paths);
  ASSERT_EQ(exiftool.size(), files.size());
  ASSERT_EQ(pillow.size(), files.size());
  std::set<std::string> orders;
  for (size_t i = 0; i < files.size(); ++i) {
    const PeerFile& file = files[i];
    SCOPED_TRACE(file.name);
    const Bytes block = exifBlockOf(readFile(dir.file(file.name)));
    ASSERT_FALSE(block.empty());
    const int ours = exifOrientation(block.data(), block.size());
    const std::string written = file.written ? std::to_string(file.written) : "-";
    EXPECT_EQ(ours, file.written ? file.written : 1);
    ASSERT_EQ(exiftool[i].size(), 2u);
    EXPECT_EQ(exiftool[i][0], written);
    // The block is in the order exiftool found.
    const size_t tiff = block[0] == 'E' ? 6 : 0;
    EXPECT_EQ(std::string(block.begin() + std::ptrdiff_t(tiff), block.begin() + std::ptrdiff_t(tiff + 2)),
              exiftool[i][1]);
    orders.insert(exiftool[i][1] + (tiff ? " with prefix" : ""));
    if (file.name.find(".heic") == std::string::npos) EXPECT_EQ(pillow[i], std::vector<std::string>{written});
  }
  EXPECT_EQ(orders.size(), 4u);  // both byte orders, with and without "Exif\0\0"
}

}  // namespace
