/*
 * Keeps copies of per-frame regions in a vector indexed by frame and charges each stored copy's
 * bytes against the budget. copyOf hands out fresh copies, and clear frees every copy and resets
 * the count.
 */
#include "shape/frame_region_cache.h"

#include <new>

RegionHandle FrameRegionCache::copyOf(size_t frame) const {
  return frame < regions_.size() ? copyRegion(regions_[frame]) : nullptr;
}

void FrameRegionCache::keep(size_t frame, RegionHandle region) {
  const uint64_t bytes = regionBytes(region);
  // A frame that already has a region is never replaced, and a region that would push the total
  // past the budget is dropped.
  if (!region || bytes_ + bytes > budget_ || (frame < regions_.size() && regions_[frame])) return;
  try {
    if (frame >= regions_.size()) regions_.resize(frame + 1, nullptr);
  } catch (const std::bad_alloc&) {
    return;
  }
  regions_[frame] = copyRegion(region);
  if (regions_[frame]) bytes_ += bytes;
}

void FrameRegionCache::clear() {
  for (RegionHandle region : regions_) deleteRegion(region);
  regions_.clear();
  bytes_ = 0;
}
