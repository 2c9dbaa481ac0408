// The regions an animation's window has been cut to, by frame, so that a
// shaped animation that plays round again cuts each frame from the region
// made the first time rather than tracing its outline anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shape/region.h"

// What one window may keep of its frames' regions.
constexpr uint64_t kRegionCacheBudget = uint64_t{16} << 20;

class FrameRegionCache {
 public:
  explicit FrameRegionCache(uint64_t budget = kRegionCacheBudget) : budget_(budget) {}
  ~FrameRegionCache() { clear(); }
  FrameRegionCache(const FrameRegionCache&) = delete;
  FrameRegionCache& operator=(const FrameRegionCache&) = delete;

  // A copy of the region kept for the frame, which the caller owns; nothing
  // when none is kept or the copy fails.
  RegionHandle copyOf(size_t frame) const;
  // Keeps a copy of the frame's region while the budget allows; a region past
  // it is not kept, and the frame's is made again when it comes round.
  void keep(size_t frame, RegionHandle region);
  // Forgets every region: the window shows its frames at another size or turn.
  void clear();

 private:
  std::vector<RegionHandle> regions_;  // by frame; nothing where none is kept
  uint64_t bytes_ = 0;
  uint64_t budget_;
};
