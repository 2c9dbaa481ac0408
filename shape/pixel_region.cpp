#include "shape/pixel_region.h"

#include <algorithm>
#include <utility>

#include "image/checked_size.h"

namespace {

using Spans = std::vector<PixelSpan>;

const Spans kNoSpans;

bool applies(RegionCombine op, bool inFirst, bool inSecond) {
  switch (op) {
    case RegionCombine::And:
      return inFirst && inSecond;
    case RegionCombine::Or:
      return inFirst || inSecond;
    case RegionCombine::Xor:
      return inFirst != inSecond;
  }
  return false;
}

// Sweeps the span boundaries of first[i, iEnd) and second left to right and
// appends to result the stretches where op holds; linear in the number of spans.
void sweepRow(const Spans& first, size_t i, size_t iEnd, const Spans& second, RegionCombine op, Spans& result) {
  size_t k = 0;
  i *= 2;  // 2 boundaries per span: index / 2 is the span
  bool inFirst = false, inSecond = false, inResult = false;
  int32_t openedAt = 0;
  const size_t firstEnd = iEnd * 2, secondEnd = second.size() * 2;
  auto boundary = [](const Spans& spans, size_t index) {
    return index % 2 == 0 ? spans[index / 2].left : spans[index / 2].right;
  };
  while (i < firstEnd || k < secondEnd) {
    const int32_t x = std::min(i < firstEnd ? boundary(first, i) : INT32_MAX,
                               k < secondEnd ? boundary(second, k) : INT32_MAX);
    for (; i < firstEnd && boundary(first, i) == x; ++i) inFirst = !inFirst;
    for (; k < secondEnd && boundary(second, k) == x; ++k) inSecond = !inSecond;
    const bool now = applies(op, inFirst, inSecond);
    if (now && !inResult) openedAt = x;
    if (!now && inResult) result.push_back({openedAt, x});
    inResult = now;
  }
}

// result = first op second.  For Or and Xor the spans of first that end
// before second begins, or begin after it ends, come out as they are (they
// neither touch nor overlap it), so only the stretch in between is swept.
void combineRow(const Spans& first, const Spans& second, RegionCombine op, Spans& result) {
  result.clear();
  size_t before = 0, after = first.size();
  if (op != RegionCombine::And && !second.empty()) {
    while (before < after && first[before].right < second.front().left) ++before;
    while (after > before && first[after - 1].left > second.back().right) --after;
  }
  result.insert(result.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(before));
  sweepRow(first, before, after, second, op, result);
  result.insert(result.end(), first.begin() + static_cast<std::ptrdiff_t>(after), first.end());
}

// spans = spans op other.  An empty row takes other's spans as they are when
// op is Or or Xor; the rest are swept into scratch, which then trades places
// with the row, so rows keep and reuse their memory.
void combineInto(Spans& spans, const Spans& other, RegionCombine op, Spans& scratch) {
  if (spans.empty() && op != RegionCombine::And) {
    spans = other;
    return;
  }
  combineRow(spans, other, op, scratch);
  spans.swap(scratch);
}

// The first pixel whose centre lies right of where the edge (x0, y0)–(x1, y1)
// crosses the centre line of pixel row y: the smallest x with
// x + 1/2 > x0 + (x1 − x0)(y + 1/2 − y0)/(y1 − y0).
int32_t firstPixelRightOf(const RegionPoint& from, const RegionPoint& to, int32_t y) {
  if (from.x == to.x) return from.x;
  int64_t denominator = 2 * (int64_t{to.y} - from.y);
  int64_t numerator = 2 * int64_t{from.x} * (int64_t{to.y} - from.y) +
                      (int64_t{to.x} - from.x) * (2 * int64_t{y} + 1 - 2 * int64_t{from.y}) -
                      (int64_t{to.y} - from.y);
  if (denominator < 0) {
    denominator = -denominator;
    numerator = -numerator;
  }
  // floor(numerator / denominator) + 1
  const int64_t quotient = numerator / denominator - (numerator % denominator < 0 ? 1 : 0);
  return static_cast<int32_t>(quotient + 1);
}

}  // namespace

PixelRegion PixelRegion::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  PixelRegion region;
  if (left == right || top == bottom) return region;
  region.top_ = top;
  region.rows_.assign(static_cast<size_t>(int64_t{bottom} - top), Spans{{left, right}});
  return region;
}

PixelRegion PixelRegion::polygon(const RegionPoint* points, int32_t count) {
  PixelRegion region;
  if (!points || count < 3) return region;
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  // The crossings of each pixel row's centre line with the edges, one per edge
  // and row it spans, bucketed by row: rowEnd[row + 1] counts row's crossings,
  // then, summed, is where row starts; placing the columns moves each row's
  // start on to its end.
  const size_t rowCount = static_cast<size_t>(int64_t{bottom} - top);
  std::vector<size_t> rowEnd(rowCount + 1, 0);
  for (int32_t i = 0; i < count; ++i) {
    const RegionPoint& from = points[i];
    const RegionPoint& to = points[i + 1 < count ? i + 1 : 0];
    for (int32_t y = std::min(from.y, to.y); y < std::max(from.y, to.y); ++y)
      ++rowEnd[static_cast<size_t>(int64_t{y} - top) + 1];
  }
  for (size_t row = 0; row < rowCount; ++row) {
    const auto sum = checkedSum(rowEnd[row + 1], rowEnd[row]);
    if (!sum) return region;
    rowEnd[row + 1] = *sum;
  }
  if (rowEnd[rowCount] == 0) return region;
  std::vector<int32_t> crossings(rowEnd[rowCount]);
  for (int32_t i = 0; i < count; ++i) {
    const RegionPoint& from = points[i];
    const RegionPoint& to = points[i + 1 < count ? i + 1 : 0];
    for (int32_t y = std::min(from.y, to.y); y < std::max(from.y, to.y); ++y)
      crossings[rowEnd[static_cast<size_t>(int64_t{y} - top)]++] = firstPixelRightOf(from, to, y);
  }
  region.top_ = top;
  region.rows_.resize(rowCount);
  // Even-odd: a closed polygon crosses each row an even number of times, and
  // the crossings pair up left to right; equal pairs cancel.
  int32_t* first = crossings.data();
  for (size_t row = 0; row < rowCount; ++row) {
    int32_t* const last = crossings.data() + rowEnd[row];
    std::sort(first, last);
    Spans& spans = region.rows_[row];
    spans.reserve(static_cast<size_t>(last - first) / 2);
    for (const int32_t* open = first; open + 1 < last; open += 2) {
      const int32_t close = open[1];
      if (*open == close) continue;
      if (!spans.empty() && spans.back().right == *open)
        spans.back().right = close;
      else
        spans.push_back({*open, close});
    }
    first = last;
  }
  region.trim();
  return region;
}

void PixelRegion::combine(const PixelRegion& other, RegionCombine op) {
  Spans scratch;
  if (op == RegionCombine::And) {
    for (int32_t y = top_; y < bottom(); ++y)
      combineInto(rows_[static_cast<size_t>(int64_t{y} - top_)], other.row(y), op, scratch);
    trim();
    return;
  }
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  // Or and Xor change only the rows of other; widen this to cover them.
  if (other.top_ < top_) {
    rows_.insert(rows_.begin(), static_cast<size_t>(int64_t{top_} - other.top_), Spans{});
    top_ = other.top_;
  }
  if (other.bottom() > bottom()) rows_.resize(static_cast<size_t>(int64_t{other.bottom()} - top_));
  for (int32_t y = other.top_; y < other.bottom(); ++y)
    combineInto(rows_[static_cast<size_t>(int64_t{y} - top_)], other.row(y), op, scratch);
  trim();
}

bool PixelRegion::isRectangle() const {
  if (empty() || rows_.front().size() != 1) return false;
  const PixelSpan span = rows_.front().front();
  return std::all_of(rows_.begin(), rows_.end(), [&](const Spans& spans) {
    return spans.size() == 1 && spans.front().left == span.left && spans.front().right == span.right;
  });
}

bool PixelRegion::contains(int32_t x, int32_t y) const {
  for (const PixelSpan& span : row(y))
    if (x >= span.left && x < span.right) return true;
  return false;
}

int64_t PixelRegion::pixelCount() const {
  int64_t count = 0;
  for (const Spans& spans : rows_)
    for (const PixelSpan& span : spans) count += int64_t{span.right} - span.left;
  return count;
}

const std::vector<PixelSpan>& PixelRegion::row(int32_t y) const {
  if (y < top_ || y >= bottom()) return kNoSpans;
  return rows_[static_cast<size_t>(int64_t{y} - top_)];
}

bool PixelRegion::operator==(const PixelRegion& other) const {
  if (rows_.size() != other.rows_.size() || (!empty() && top_ != other.top_)) return false;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Spans& a = rows_[r];
    const Spans& b = other.rows_[r];
    if (a.size() != b.size()) return false;
    for (size_t s = 0; s < a.size(); ++s)
      if (a[s].left != b[s].left || a[s].right != b[s].right) return false;
  }
  return true;
}

// Drops empty rows at both ends so that an empty set has no rows.
void PixelRegion::trim() {
  size_t first = 0;
  while (first < rows_.size() && rows_[first].empty()) ++first;
  size_t last = rows_.size();
  while (last > first && rows_[last - 1].empty()) --last;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(last), rows_.end());
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
  top_ = rows_.empty() ? 0 : top_ + static_cast<int32_t>(first);
}
