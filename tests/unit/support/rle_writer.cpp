#include "support/rle_writer.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

struct RowWriter {
  const uint8_t* row;
  int32_t width;
  bool fourBits;
  Bytes& out;

  int32_t zerosFrom(int32_t x) const {
    int32_t end = x;
    while (end < width && row[end] == 0) ++end;
    return end - x;
  }

  // Pixels from x that a run of one code covers: one value, or at 4 bits two in turn.
  int32_t runFrom(int32_t x) const {
    int32_t end = x + 1;
    while (end < width && end - x < 255 && row[end] == row[fourBits ? x + (end - x) % 2 : x]) ++end;
    return end - x;
  }

  void run(int32_t x, int32_t count) {
    const uint8_t value = fourBits ? uint8_t(row[x] << 4 | (count > 1 ? row[x + 1] : 0)) : row[x];
    out.insert(out.end(), {uint8_t(count), value});
  }

  void absolute(int32_t x, int32_t count) {
    out.insert(out.end(), {0, uint8_t(count)});
    const size_t start = out.size();
    for (int32_t k = 0; k < count; ++k) {
      if (!fourBits)
        out.push_back(row[x + k]);
      else if (k % 2 == 0)
        out.push_back(uint8_t(row[x + k] << 4));
      else
        out.back() |= row[x + k];
    }
    if ((out.size() - start) % 2) out.push_back(0);
  }

  // Writes the row, ending early when its last pixels are all 0.
  void write() {
    int32_t x = 0;
    while (x < width) {
      const int32_t zeros = zerosFrom(x);
      if (zeros == width - x) return;
      if (zeros >= 4) {
        out.insert(out.end(), {0, 2, uint8_t(std::min(zeros, 255)), 0});
        x += std::min(zeros, 255);
        continue;
      }
      const int32_t repeated = runFrom(x);
      if (repeated >= 3) {
        run(x, repeated);
        x += repeated;
        continue;
      }
      // Pixels up to the next run or stretch of zeros go as they are.
      int32_t end = x;
      while (end < width && end - x < 255 && runFrom(end) < 3 && zerosFrom(end) < 4) ++end;
      end = std::max(end, x + 1);
      if (end - x < 3) {
        run(x, 1);
        end = x + 1;
      } else {
        absolute(x, end - x);
      }
      x = end;
    }
  }
};

bool rowIsZero(const uint8_t* row, int32_t width) {
  return std::all_of(row, row + width, [](uint8_t v) { return v == 0; });
}

}  // namespace

Bytes rleEncode(const std::vector<uint8_t>& indices, int32_t width, int32_t height, bool fourBits) {
  Bytes out;
  for (int32_t line = 0; line < height;) {
    const uint8_t* row = indices.data() + size_t(height - 1 - line) * size_t(width);
    // Whole rows of zeros, not the last, are passed over by one delta.
    int32_t zeroRows = 0;
    while (line + zeroRows < height - 1 && zeroRows < 255 &&
           rowIsZero(indices.data() + size_t(height - 1 - line - zeroRows) * size_t(width), width))
      ++zeroRows;
    if (zeroRows > 0) {
      out.insert(out.end(), {0, 2, 0, uint8_t(zeroRows)});
      line += zeroRows;
      continue;
    }
    RowWriter{row, width, fourBits, out}.write();
    ++line;
    out.insert(out.end(), {0, uint8_t(line == height ? 1 : 0)});
  }
  return out;
}
