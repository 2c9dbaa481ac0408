/*
 * Parses binary P5, P6 and P7 files into rows of red, green, blue and alpha. The header is read as
 * text through a stream; then the samples after it are converted, with grey copied to all three
 * colour channels and a missing alpha set to 255. A maxval other than 255 or 65535, a depth
 * outside 1 to 4, or a sample byte count that does not match the header gives an empty picture.
 */
#include "support/pnm_reader.h"

#include <sstream>
#include <vector>

#include "support/tool_runner.h"

RgbaPicture readPnm(const std::string& path) {
  const std::vector<uint8_t> file = readFile(path);
  std::istringstream header(std::string(file.begin(), file.end()));
  std::string magic;
  header >> magic;
  int32_t width = 0, height = 0, depth = 0;
  uint32_t maxval = 0;
  if (magic == "P5" || magic == "P6") {
    header >> width >> height >> maxval;
    depth = magic == "P5" ? 1 : 3;
  } else if (magic == "P7") {
    // A P7 header is keyword and value pairs up to ENDHDR; the value of any other keyword is read
    // and ignored.
    for (std::string key; header >> key && key != "ENDHDR";) {
      if (key == "WIDTH") header >> width;
      else if (key == "HEIGHT") header >> height;
      else if (key == "DEPTH") header >> depth;
      else if (key == "MAXVAL") header >> maxval;
      else header >> key;  // TUPLTYPE's value: the depth says enough
    }
  }
  header.get();  // the one whitespace before the samples
  const size_t sampleBytes = maxval == 65535 ? 2 : 1;
  // The stream holds the whole file, so its position is also the offset of the first sample in
  // file.
  const size_t start = size_t(header.tellg());
  if (!header || (maxval != 255 && maxval != 65535) || depth < 1 || depth > 4 || width <= 0 || height <= 0 ||
      file.size() - start != size_t(width) * size_t(height) * size_t(depth) * sampleBytes)
    return RgbaPicture();

  RgbaPicture picture;
  picture.width = width;
  picture.height = height;
  const uint8_t* sample = file.data() + start;
  const auto next = [&sample, sampleBytes] {
    const uint32_t value = sampleBytes == 2 ? uint32_t(sample[0]) << 8 | sample[1] : sample[0];
    sample += sampleBytes;
    // Rounds to nearest: 65535 gives 255, and 32896 gives (32896 × 255 + 32767) / 65535 = 128.
    return uint8_t(sampleBytes == 2 ? (value * 255 + 32767) / 65535 : value);
  };
  // Depth 1 is grey, 2 grey with alpha, 3 colour and 4 colour with alpha.
  const bool grey = depth < 3, alpha = depth == 2 || depth == 4;
  for (size_t pixel = 0; pixel < size_t(width) * size_t(height); ++pixel) {
    const uint8_t red = next();
    const uint8_t green = grey ? red : next();
    const uint8_t blue = grey ? red : next();
    picture.pixels.insert(picture.pixels.end(), {red, green, blue, alpha ? next() : uint8_t(255)});
  }
  return picture;
}
