/*
 * Writes a report on one corner lookup: the corner sought, the scan list, the sorted corners and
 * the outline they came from. The report is appended to a file, or goes to the standard error
 * stream when the file cannot be opened. plotContour adds a character picture of the outline, one
 * line per row with '+' at each point, but only for outlines narrower than kWidestPlot.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "shape/edge_tree.h"

namespace {

constexpr const char* kDiagnosticsFile = "scandiagnostics.txt";
// Pictures of wider outlines would be unreadable.
constexpr int32_t kWidestPlot = 150;

}  // namespace

void writeScanDiagnostics(const ContourPoint* corner, const ContourPoint* scanList,
                          const ContourPoint* const* sortedCorners, int32_t cornerCount,
                          const ContourPoint* outline) {
  // Append mode keeps the reports of earlier calls.
  FILE* file = std::fopen(kDiagnosticsFile, "a");
  if (file) std::printf("** diagnostics are being added to scandiagnostics.txt **\n");
  FILE* report = file ? file : stderr;
  std::fprintf(report, "\n**** scanPolygon diagnostics ****\n");
  std::fprintf(report, "Looking for : (%d, %d) type %d\n", corner->x, corner->y, corner->type);
  std::fprintf(report, "Looking in the current scan list\n");
  for (const ContourPoint* entry = scanList; entry; entry = entry->next)
    std::fprintf(report, "   (%4d, %4d) Type %d\n", entry->x, entry->y, entry->type);
  std::fprintf(report, "Working through the current sorted corner list: \n");
  for (int32_t i = 0; i < cornerCount; ++i)
    std::fprintf(report, " (%4d, %4d) Type %d\n", sortedCorners[i]->x, sortedCorners[i]->y,
                 sortedCorners[i]->type);
  std::fprintf(report, "All based on the following contour\n");
  for (const ContourPoint* point = outline; point; point = point->next)
    std::fprintf(report, "   (%4d, %4d) Type %d\n", point->x, point->y, point->type);
  int32_t count, minX, minY, maxX, maxY;
  pn_bounds(outline, &count, &minX, &minY, &maxX, &maxY);
  // The root has no outline and gets no picture.
  if (outline && maxX - minX < kWidestPlot) plotContour(outline, report);
  if (file) std::fclose(file);
}

void plotContour(const ContourPoint* outline, FILE* stream) {
  int32_t count, minX, minY, maxX, maxY;
  pn_bounds(outline, &count, &minX, &minY, &maxX, &maxY);
  std::fprintf(stream, "\n");
  // One line per row (4 columns wider than the outline, and a NUL), filled in
  // one pass over the points; without memory for it the picture is left out.
  const size_t lineBytes = static_cast<size_t>(maxX - minX) + 5;
  // Rows times line length, or nothing on overflow or without an outline; an outline over x 10 to
  // 13 and y 5 to 6 gives 3 + 5 = 8-byte lines and 2 × 8 = 16 bytes.
  const auto bytes = outline ? checkedProduct(maxY - minY + 1, int64_t(lineBytes)) : std::nullopt;
  std::unique_ptr<char, decltype(&releaseBlock)> picture(
      bytes ? static_cast<char*>(allocateBlock(*bytes)) : nullptr, &releaseBlock);
  if (picture) {
    std::memset(picture.get(), ' ', *bytes);
    // Each row's last byte ends its string, so a row prints as its points and padding without
    // running into the next row.
    for (int32_t y = minY; y <= maxY; ++y) picture.get()[size_t(y - minY + 1) * lineBytes - 1] = '\0';
    for (const ContourPoint* point = outline; point; point = point->next)
      picture.get()[size_t(point->y - minY) * lineBytes + size_t(point->x - minX)] = '+';
    for (int32_t y = minY; y <= maxY; ++y)
      std::fprintf(stream, "%s%4d\n", picture.get() + size_t(y - minY) * lineBytes, y);
  }
  std::fprintf(stream, "\n");
}
